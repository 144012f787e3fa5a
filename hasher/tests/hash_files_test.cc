/*
 * Tests the multi-file layer: hash_files over a prepared work list, FilesTask, which takes work
 * while it runs, and walk_and_hash_files, which lists folders and hashes in one pass. Work comes
 * from list_files through work_of, each file tagged with its index in the listing, and results
 * arrive as batches of FileRow, hashed or failed, plus FilesProgress records; Collected gathers
 * both and flags any index sent twice. As in the single-file tests, a replacement read function,
 * here keyed by the path behind the descriptor, fails, stalls, orders or cancels chosen files.
 * Summaries are checked for hashed, failed and not-hashed counts and the partial flag.
 */
#include "hasher/hash_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "hasher/digest.h"
#include "hasher/file_list.h"
#include "test_support.h"

namespace tarnvell::hasher {
namespace {

namespace fs = std::filesystem;
using enum HashAlgorithm;
using testing::options_of;
using testing::pattern_bytes;
using testing::ScratchDir;

// Returns only the hash texts, the form FileHashed::digests holds.
std::vector<std::string> reference(std::string_view bytes, const HashOptions& options) {
  std::vector<std::string> out;
  DigestList list = build_digest_list(options).value();
  for (auto& state : list) {
    state.update(bytes);
    out.push_back(std::move(state).finish().hash);
  }
  return out;
}

// One root, no cancel; if the outcome is not a listing, the expectation records it and std::get
// then throws.
FileListing listing_of(const fs::path& folder) {
  auto outcome = list_files({{folder.string()}}, CancelToken());
  EXPECT_TRUE(std::holds_alternative<FileListing>(outcome));
  return std::get<FileListing>(std::move(outcome));
}

// Every queued file of the listing, numbered by its place there, with one selection for all.
std::vector<FileWork> work_of(const FileListing& listing, const HashOptions& options) {
  std::vector<FileWork> work;
  for (std::size_t index = 0; index < listing.files.size(); ++index) {
    const ListedFile& file = listing.files[index];
    // Only queued entries become work, but each keeps its listing index, so rows can be looked up
    // in listing.files.
    if (file.state == ListedState::queued) {
      work.push_back(FileWork{index, listed_path(listing, file), file.size, options});
    }
  }
  return work;
}

// What a run handed over, gathered on the coordinating thread.
struct Collected {
  // batches keeps each delivered batch as sent, progress every record, and rows the last row per
  // file index.
  std::vector<std::vector<FileRow>> batches;
  std::vector<FilesProgress> progress;
  std::map<std::size_t, FileRow> rows;

  // The index is read from whichever alternative the row holds; emplace returns false for an index
  // already present, which fails the test.
  FileRowsCallback on_rows() {
    return [this](std::vector<FileRow>&& batch) {
      for (const FileRow& row : batch) {
        const std::size_t index = std::visit([](const auto& r) { return r.index; }, row);
        EXPECT_TRUE(rows.emplace(index, row).second) << "row " << index << " sent twice";
      }
      batches.push_back(std::move(batch));
    };
  }

  FilesProgressCallback on_progress() {
    return [this](const FilesProgress& p) { progress.push_back(p); };
  }
};

// The path a descriptor was opened with, so a test reader can fail one file by name.
std::string path_of(int fd) {
  std::error_code error;
  // The /proc link names the path the descriptor was opened with; on error the result is empty, so
  // name checks on it simply fail.
  return fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error).string();
}

TEST(HashFiles, EveryQueuedFileOnceWithTheDigestsOfItsBytes) {
  ScratchDir dir;
  std::map<std::string, std::string> contents;
  // Forty files of i times 4099 bytes, f0 empty; the named pipe is listed but not queued, so 40
  // stays the hashed count.
  for (int i = 0; i < 40; ++i) {
    const std::string name = "f" + std::to_string(i);
    contents[name] = pattern_bytes(static_cast<std::size_t>(i) * 4099);
    dir.write(name, contents[name]);
  }
  ASSERT_EQ(::mkfifo((dir.path() / "pipe").c_str(), 0600), 0);
  const FileListing listing = listing_of(dir.path());
  const HashOptions options = options_of({md5, sha256, blake3});

  for (unsigned processors : {1u, 2u, 4u}) {
    SCOPED_TRACE(processors);
    EngineSettings settings;
    settings.processor_count = processors;
    Collected collected;
    const FilesSummary summary = hash_files(work_of(listing, options), CancelToken(),
                                            collected.on_progress(), collected.on_rows(), settings);
    EXPECT_EQ(summary.hashed, 40u);
    EXPECT_EQ(summary.failed, 0u);
    EXPECT_EQ(summary.not_hashed, 0u);
    EXPECT_FALSE(summary.partial);
    ASSERT_EQ(collected.rows.size(), 40u);
    for (const auto& [index, row] : collected.rows) {
      const ListedFile& file = listing.files[index];
      SCOPED_TRACE(file.relative);
      ASSERT_TRUE(std::holds_alternative<FileHashed>(row));
      const auto& hashed = std::get<FileHashed>(row);
      // The row index leads back to the listed file and through its relative name to the bytes
      // written.
      EXPECT_EQ(hashed.digests, reference(contents[file.relative], options));
      EXPECT_EQ(hashed.bytes, contents[file.relative].size());
    }
  }
  // Names come in a fixed order, not the order options_of was given.
  EXPECT_EQ(selected_names(options), (std::vector<std::string_view>{"SHA-256", "BLAKE3", "MD5"}));
}

TEST(HashFiles, AFailingFileInTheMiddleIsReportedAndTheOthersGoOn) {
  ScratchDir dir;
  // Five files of 1000 bytes each; listed in name order, c gets index 2 and e index 4.
  for (const char* name : {"a", "b", "c", "d", "e"}) {
    dir.write(name, std::string(1000, name[0]));
  }
  const FileListing listing = listing_of(dir.path());
  EngineSettings settings;
  settings.processor_count = 2;
  // Fails every read of c with EIO and reads all other files normally.
  settings.read = [](int fd, void* buffer, std::size_t size) -> ssize_t {
    if (path_of(fd).ends_with("/c")) {
      errno = EIO;
      return -1;
    }
    return ::read(fd, buffer, size);
  };
  Collected collected;
  const FilesSummary summary = hash_files(work_of(listing, options_of({sha1})), CancelToken(),
                                          collected.on_progress(), collected.on_rows(), settings);
  EXPECT_EQ(summary.hashed, 4u);
  EXPECT_EQ(summary.failed, 1u);
  // A failed file counts as failed but does not make the run partial.
  EXPECT_FALSE(summary.partial);
  ASSERT_EQ(collected.rows.size(), 5u);
  EXPECT_EQ(std::get<FileFailed>(collected.rows.at(2)),
            (FileFailed{2, "Failed to read file: Input/output error (os error 5)"}));
  EXPECT_EQ(std::get<FileHashed>(collected.rows.at(4)).digests,
            reference(std::string(1000, 'e'), options_of({sha1})));
}

TEST(HashFiles, ACancelKeepsTheFilesFinishedSoFarAndMarksTheRunPartial) {
  ScratchDir dir;
  for (int i = 0; i < 200; ++i) {
    dir.write("f" + std::to_string(1000 + i), pattern_bytes(300'000));
  }
  const FileListing listing = listing_of(dir.path());
  CancelToken token;
  std::atomic<int> files_opened{0};
  EngineSettings settings;
  settings.processor_count = 2;
  // The tenth file cancels the run while it is being read.
  settings.read = [&](int fd, void* buffer, std::size_t size) -> ssize_t {
    const ssize_t n = ::read(fd, buffer, size);
    if (n > 0 && ::lseek(fd, 0, SEEK_CUR) == n && ++files_opened == 10) {
      token.cancel();
    }
    return n;
  };
  Collected collected;
  const FilesSummary summary = hash_files(work_of(listing, options_of({sha256})), token,
                                          collected.on_progress(), collected.on_rows(), settings);
  EXPECT_TRUE(summary.partial);
  // Files finished before the cancel keep their rows; with two threads only files started around
  // the tenth can finish, hence fewer than 12.
  EXPECT_GE(summary.hashed, 1u);
  EXPECT_LT(summary.hashed, 12u);
  // A cancel fails no file: each is hashed or not hashed, and rows exist only for hashed ones.
  EXPECT_EQ(summary.hashed + summary.not_hashed, 200u);
  EXPECT_EQ(collected.rows.size(), summary.hashed);
  const std::vector<std::string> expected = reference(pattern_bytes(300'000), options_of({sha256}));
  for (const auto& [index, row] : collected.rows) {
    EXPECT_EQ(std::get<FileHashed>(row).digests, expected);
  }
  ASSERT_FALSE(collected.progress.empty());
  EXPECT_LT(collected.progress.back().percentage, 100.0);
}

TEST(HashFiles, AHugeFileAmongSmallOnesGoesFirstThroughThePipeline) {
  ScratchDir dir;
  const std::string huge = pattern_bytes(20'000'000);
  dir.write("zz-huge", huge);
  for (int i = 0; i < 30; ++i) {
    dir.write("small" + std::to_string(i), pattern_bytes(1000 + i));
  }
  const FileListing listing = listing_of(dir.path());
  const HashOptions options = options_of({sha256, sha512, blake2b512});
  std::mutex mutex;
  std::condition_variable huge_opened;
  std::vector<std::string> opened;
  EngineSettings settings;
  settings.processor_count = 2;
  // A small file's first read waits (a while at most) for the huge file's: the pipeline starts
  // reading a moment after its thread took the file, and on a busy machine the other thread
  // could otherwise read a few small files in that moment.
  settings.read = [&](int fd, void* buffer, std::size_t size) -> ssize_t {
    // On each file's first read, a small file waits up to 5 s until the huge file's name is in
    // opened; the notify is issued under the lock and the name appended before it is released, so
    // a woken waiter sees it.
    if (::lseek(fd, 0, SEEK_CUR) == 0) {
      const std::string name = fs::path(path_of(fd)).filename();
      std::unique_lock lock(mutex);
      if (name == "zz-huge") {
        huge_opened.notify_all();
      } else {
        huge_opened.wait_for(lock, std::chrono::seconds(5), [&] {
          return std::find(opened.begin(), opened.end(), "zz-huge") != opened.end();
        });
      }
      opened.push_back(name);
    }
    return ::read(fd, buffer, size);
  };
  Collected collected;
  const FilesSummary summary = hash_files(work_of(listing, options), CancelToken(),
                                          collected.on_progress(), collected.on_rows(), settings);
  EXPECT_EQ(summary.hashed, 31u);
  // Two file threads start together; the huge file is the first either of them takes.
  ASSERT_GE(opened.size(), 2u);
  // The largest file must be the first one either thread opens.
  EXPECT_EQ(opened[0], "zz-huge") << opened[0] << ", " << opened[1];
  // "zz-huge" sorts after every "small" name, so it is the listing's last entry.
  const std::size_t huge_index = listing.files.size() - 1;
  EXPECT_EQ(std::get<FileHashed>(collected.rows.at(huge_index)).digests, reference(huge, options));
}

TEST(HashFiles, ManyTinyFilesArriveInBatchesWithProgressToTheEnd) {
  ScratchDir dir;
  constexpr int COUNT = 3000;
  for (int i = 0; i < COUNT; ++i) {
    // Every third file is empty and the others hold one byte: 1000 empty and 2000 one-byte files.
    dir.write("t" + std::to_string(i), i % 3 == 0 ? "" : "x");
  }
  const FileListing listing = listing_of(dir.path());
  Collected collected;
  const FilesSummary summary = hash_files(work_of(listing, options_of({crc32})), CancelToken(),
                                          collected.on_progress(), collected.on_rows());
  EXPECT_EQ(summary.hashed, static_cast<std::uint64_t>(COUNT));
  EXPECT_EQ(collected.rows.size(), static_cast<std::size_t>(COUNT));
  // Rows must come in batches: fewer than 300 deliveries for 3000 rows.
  EXPECT_LT(collected.batches.size(), static_cast<std::size_t>(COUNT / 10));
  ASSERT_GE(collected.progress.size(), 2u);
  const FilesProgress& last = collected.progress.back();
  EXPECT_EQ(last.files_done, static_cast<std::uint64_t>(COUNT));
  EXPECT_EQ(last.files_total, static_cast<std::uint64_t>(COUNT));
  // 2000 one-byte files give 2000 bytes done.
  EXPECT_EQ(last.bytes_done, static_cast<std::uint64_t>(COUNT - COUNT / 3));
  EXPECT_EQ(last.percentage, 100.0);
  EXPECT_EQ(last.remaining_ms, 0.0);
  // Files done never goes backwards, and only the last record may reach 100.
  for (std::size_t i = 1; i < collected.progress.size(); ++i) {
    EXPECT_GE(collected.progress[i].files_done, collected.progress[i - 1].files_done);
    if (i + 1 < collected.progress.size()) {
      EXPECT_LE(collected.progress[i].percentage, 99.9);
    }
  }
}

TEST(HashFiles, ANothingToHashListingEndsAtOnce) {
  // A listing built by hand with one skipped named pipe, so work_of produces no work at all.
  FileListing listing;
  listing.base = "/";
  listing.files.push_back(
      ListedFile{"pipe", 0, ListedState::skipped, SkipKind::fifo, "Named pipe", {}});
  Collected collected;
  const FilesSummary summary = hash_files(work_of(listing, options_of({md5})), CancelToken(),
                                          collected.on_progress(), collected.on_rows());
  EXPECT_EQ(summary.hashed + summary.failed + summary.not_hashed, 0u);
  EXPECT_FALSE(summary.partial);
  EXPECT_TRUE(collected.rows.empty());
  // Even with nothing to hash at least one progress record arrives, and it shows 100.
  EXPECT_EQ(collected.progress.back().percentage, 100.0);
}

// Each file comes with its own selection, planned by it: a large file alone through the pipeline
// or BLAKE3's tree, a small one on its thread, one with nothing selected at once.
TEST(FilesTask, EachFileIsHashedWithItsOwnSelection) {
  ScratchDir dir;
  const std::string large = pattern_bytes(9 * 1024 * 1024);

  struct Case {
    std::string name;
    std::string bytes;
    HashOptions options;
  };

  const Case cases[] = {
      {"small", pattern_bytes(5000), options_of({md5, sha256, blake2s256})},
      {"alone", pattern_bytes(7000), options_of({crc32})},
      {"pipelined", large, options_of({sha256, sha512})},
      {"tree", large, options_of({blake3})},
      {"nothing", "x", HashOptions{}},
  };
  std::vector<FileWork> work;
  for (const Case& c : cases) {
    // The index is the list size before the push, so indexes 0 to 4 follow the case order.
    work.push_back(FileWork{work.size(), dir.write(c.name, c.bytes), c.bytes.size(), c.options});
  }
  EngineSettings settings;
  settings.processor_count = 2;
  Collected collected;
  const FilesSummary summary = hash_files(std::move(work), CancelToken(), collected.on_progress(),
                                          collected.on_rows(), settings);
  EXPECT_EQ(summary.hashed, std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    ASSERT_TRUE(std::holds_alternative<FileHashed>(collected.rows.at(i)));
    EXPECT_EQ(std::get<FileHashed>(collected.rows.at(i)).digests,
              reference(cases[i].bytes, cases[i].options));
  }
}

// A coordinator that knows every file at the start sets the totals first; files that a finished
// row decides are added from the rows and run in the same progress record.
TEST(FilesTask, FilesTheRowsDecideJoinTheRunWhoseTotalsWereSetAtTheStart) {
  ScratchDir dir;
  std::vector<FileWork> files;
  for (const char* name : {"first", "second", "third"}) {
    const std::string bytes = pattern_bytes(100'000 + files.size());
    files.push_back(
        FileWork{files.size(), dir.write(name, bytes), bytes.size(), options_of({sha1})});
  }
  Collected collected;
  // The rows callback needs the task, which exists only after construction, so the pointer is
  // filled in next.
  FilesTask* running = nullptr;
  const FileRowsCallback collect = collected.on_rows();
  FilesTaskCallbacks callbacks;
  // When the row for file 0 arrives, files 1 and 2 are added from inside the rows callback.
  callbacks.on_rows = [&](std::vector<FileRow>&& rows) {
    const bool first_done = std::any_of(rows.begin(), rows.end(), [](const FileRow& row) {
      return std::visit([](const auto& r) { return r.index; }, row) == 0;
    });
    collect(std::move(rows));
    if (first_done) {
      running->add(std::vector<FileWork>{files[1], files[2]});
    }
  };
  callbacks.on_progress = collected.on_progress();
  FilesTask task(CancelToken(), callbacks);
  running = &task;
  // Totals come first: 3 files and 100'000 plus 100'001 plus 100'002 bytes.
  task.set_totals(3, 300'003);
  task.add(std::vector<FileWork>{files[0]});
  const FilesSummary summary = task.finish();
  EXPECT_EQ(summary.hashed, 3u);
  EXPECT_EQ(summary.not_hashed, 0u);
  EXPECT_FALSE(summary.partial);
  EXPECT_EQ(summary.bytes, 300'003u);
  ASSERT_EQ(collected.rows.size(), 3u);
  EXPECT_EQ(std::get<FileHashed>(collected.rows.at(2)).digests,
            reference(pattern_bytes(100'002), options_of({sha1})));
  ASSERT_FALSE(collected.progress.empty());
  // Every record reports the listing as done and the totals set at the start, even before files 1
  // and 2 were added.
  for (const FilesProgress& progress : collected.progress) {
    EXPECT_TRUE(progress.listing_done);
    EXPECT_EQ(progress.files_total, 3u);
    EXPECT_EQ(progress.bytes_total, 300'003u);
  }
  EXPECT_EQ(collected.progress.back().files_done, 3u);
  EXPECT_EQ(collected.progress.back().percentage, 100.0);
}

// A cancel while the other threads wait for work the rows would have decided still ends the run.
TEST(FilesTask, ACancelWhileThreadsWaitForWorkEndsTheRun) {
  ScratchDir dir;
  const std::string path = dir.write("only", pattern_bytes(300'000));
  CancelToken token;
  EngineSettings settings;
  settings.processor_count = 4;
  // Every read sleeps 20 ms and then cancels, so the one file's reading is cancelled almost at
  // once.
  settings.read = [&token](int fd, void* buffer, std::size_t size) -> ssize_t {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    token.cancel();
    return ::read(fd, buffer, size);
  };
  FilesTask task(token, {}, settings);
  // Two files announced but only one added: the other threads wait for work that never comes, and
  // finish must still return.
  task.set_totals(2, 600'000);
  task.add(FileWork{0, path, 300'000, options_of({md5})});
  const FilesSummary summary = task.finish();
  EXPECT_TRUE(summary.partial);
  EXPECT_EQ(summary.hashed, 0u);
  // Both announced files count as not hashed, the one never added included.
  EXPECT_EQ(summary.not_hashed, 2u);
}

// A read that never returns (a dead network mount) does not hold up a cancelled run: finish()
// answers without it, the stuck file not hashed, and the thread inside the read is let go. It ends
// on its own once the read does, and what it finishes then counts for nothing.
TEST(FilesTask, ACancelLetsAThreadStuckInAReadGo) {
  ScratchDir dir;
  std::vector<FileWork> files;
  for (const char* name : {"a", "b", "stuck", "c", "d"}) {
    files.push_back(FileWork{files.size(), dir.write(name, pattern_bytes(50'000)), 50'000,
                             options_of({sha256})});
  }

  struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool stuck = false;
    bool released = false;
  };

  // The engine's copy of the read function may outlive this test's frame: it holds the gate.
  const auto gate = std::make_shared<Gate>();
  EngineSettings settings;
  settings.processor_count = 2;
  settings.read = [gate](int fd, void* buffer, std::size_t size) -> ssize_t {
    // Only the read of "stuck" blocks, announcing itself and waiting until the gate is released.
    if (path_of(fd).ends_with("/stuck")) {
      std::unique_lock lock(gate->mutex);
      gate->stuck = true;
      gate->changed.notify_all();
      gate->changed.wait(lock, [&gate] { return gate->released; });
    }
    return ::read(fd, buffer, size);
  };
  CancelToken token;
  // Cancels once the stuck read has started.
  std::thread canceller([&] {
    std::unique_lock lock(gate->mutex);
    gate->changed.wait(lock, [&] { return gate->stuck; });
    token.cancel();
  });
  Collected collected;
  FilesSummary summary;
  {
    FilesTask task(token, {{}, collected.on_rows(), collected.on_progress()}, settings);
    task.add(std::vector<FileWork>(files));
    summary = task.finish();
  }
  canceller.join();
  EXPECT_TRUE(summary.partial);
  EXPECT_EQ(summary.hashed + summary.not_hashed, 5u);
  EXPECT_GE(summary.not_hashed, 1u);
  EXPECT_EQ(collected.rows.count(2), 0u);
  // The thread left inside the read is counted as abandoned until it ends.
  EXPECT_EQ(abandoned_file_threads(), 1u);
  {
    // Releasing the gate lets the stuck read return, and the abandoned count is then polled for up
    // to 10 s.
    const std::lock_guard lock(gate->mutex);
    gate->released = true;
    gate->changed.notify_all();
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (abandoned_file_threads() > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(abandoned_file_threads(), 0u);
  // What the abandoned thread finished after the release still yields no row.
  EXPECT_EQ(collected.rows.count(2), 0u);
}

// Hashing starts while the walk goes on; every row arrives after the entry it names, and the
// totals grow until the walk is done.
TEST(WalkAndHashFiles, ListsAndHashesInOnePassEntriesBeforeTheirRows) {
  ScratchDir dir;
  constexpr int FOLDERS = 30;
  // 30 folders of 40 files give 1200 entries to list and hash.
  for (int folder = 0; folder < FOLDERS; ++folder) {
    fs::create_directories(dir.path() / ("d" + std::to_string(folder)));
    for (int i = 0; i < 40; ++i) {
      dir.write("d" + std::to_string(folder) + "/f" + std::to_string(i), std::to_string(i));
    }
  }
  std::size_t listed = 0;
  int listed_calls = 0;
  std::size_t rows = 0;
  std::vector<FilesProgress> progress;
  FilesCallbacks callbacks;
  // Each call names the entries just appended: offset equals the count seen so far and the range
  // ends at the listing's size, so ranges are contiguous and none repeat.
  callbacks.on_listed = [&](const FileListing& listing, std::size_t offset, std::size_t count) {
    EXPECT_EQ(offset, listed);
    EXPECT_EQ(offset + count, listing.files.size());
    listed += count;
    ++listed_calls;
  };
  callbacks.on_rows = [&](std::vector<FileRow>&& batch) {
    for (const FileRow& row : batch) {
      // A row's index is always below the number of entries already announced, so no row comes
      // before its entry.
      EXPECT_LT(std::visit([](const auto& r) { return r.index; }, row), listed);
    }
    rows += batch.size();
  };
  callbacks.on_progress = [&](const FilesProgress& p) { progress.push_back(p); };
  EngineSettings settings;
  settings.processor_count = 2;
  const std::string root = dir.path().string();
  const WalkedFiles walked =
      walk_and_hash_files({{root}}, options_of({md5}), CancelToken(), callbacks, settings);
  EXPECT_EQ(walked.listing.files.size(), static_cast<std::size_t>(FOLDERS * 40));
  EXPECT_EQ(listed, walked.listing.files.size());
  EXPECT_EQ(rows, walked.listing.files.size());
  EXPECT_EQ(walked.summary.hashed, static_cast<std::uint64_t>(FOLDERS * 40));
  EXPECT_FALSE(walked.summary.partial);
  ASSERT_FALSE(progress.empty());
  EXPECT_TRUE(progress.back().listing_done);
  EXPECT_EQ(progress.back().files_total, static_cast<std::uint64_t>(FOLDERS * 40));
  EXPECT_EQ(progress.back().percentage, 100.0);
  EXPECT_GE(listed_calls, 1);
}

// A folder the walk listed is swapped for a link to another folder, holding files of the same
// names, before its files are hashed: their paths now lead outside the chosen folder. No row
// carries a digest of what they lead to; each of those files fails as changed, and the rest is
// hashed as listed.
TEST(WalkAndHashFiles, AFolderSwappedForALinkAfterTheWalkGivesFailedRowsNotOutsideDigests) {
  ScratchDir dir;
  const fs::path chosen = dir.path() / "chosen";
  fs::create_directories(chosen / "sub");
  fs::create_directories(dir.path() / "outside");
  dir.write("chosen/a-first", "first");
  for (const std::string name : {"one", "two"}) {
    dir.write("chosen/sub/" + name, "inside " + name);
    dir.write("outside/" + name, "outside " + name);
  }
  std::mutex mutex;
  std::condition_variable changed;
  bool swapped = false;
  EngineSettings settings;
  settings.processor_count = 1;
  // The one file thread waits in the first file's read until the walk is over and the swap done.
  settings.read = [&](int fd, void* buffer, std::size_t size) -> ssize_t {
    if (path_of(fd).ends_with("/a-first")) {
      std::unique_lock lock(mutex);
      changed.wait_for(lock, std::chrono::seconds(10), [&] { return swapped; });
    }
    return ::read(fd, buffer, size);
  };
  Collected collected;
  FilesCallbacks callbacks;
  callbacks.on_listed = [&](const FileListing& listing, std::size_t, std::size_t) {
    const std::lock_guard lock(mutex);
    // Three entries means the walk has listed everything; sub is moved away and replaced by a link
    // to outside, which holds files of the same names.
    if (listing.files.size() == 3 && !swapped) {
      fs::rename(chosen / "sub", dir.path() / "sub-moved");
      fs::create_directory_symlink(dir.path() / "outside", chosen / "sub");
      swapped = true;
      changed.notify_all();
    }
  };
  callbacks.on_rows = collected.on_rows();
  const WalkedFiles walked = walk_and_hash_files({{chosen.string()}}, options_of({md5}),
                                                 CancelToken(), callbacks, settings);
  ASSERT_TRUE(swapped);
  ASSERT_EQ(walked.listing.files.size(), 3u);
  EXPECT_EQ(walked.listing.files[1].relative, "sub/one");
  ASSERT_EQ(collected.rows.size(), 3u);
  // The file not under the swapped folder is hashed as listed.
  EXPECT_EQ(std::get<FileHashed>(collected.rows.at(0)).digests,
            reference("first", options_of({md5})));
  for (const std::size_t index : {1u, 2u}) {
    SCOPED_TRACE(walked.listing.files[index].relative);
    // Files reached through the link fail with the changed-since-listed text instead of carrying
    // the outside files' digests.
    EXPECT_EQ(collected.rows.at(index), FileRow(FileFailed{index, CHANGED_SINCE_LISTED_TEXT}));
  }
  EXPECT_EQ(walked.summary.hashed, 1u);
  EXPECT_EQ(walked.summary.failed, 2u);
}

TEST(WalkAndHashFiles, AnEmptyFolderIsAnnouncedAndACancelledWalkIsPartial) {
  ScratchDir dir;
  int listed_calls = 0;
  FilesCallbacks callbacks;
  // Even an empty folder gets one call, announcing zero entries under the chosen base.
  callbacks.on_listed = [&](const FileListing& listing, std::size_t, std::size_t count) {
    EXPECT_EQ(listing.base, dir.path().string());
    EXPECT_EQ(count, 0u);
    ++listed_calls;
  };
  const std::string root = dir.path().string();
  const WalkedFiles empty =
      walk_and_hash_files({{root}}, options_of({md5}), CancelToken(), callbacks);
  EXPECT_EQ(listed_calls, 1);
  EXPECT_FALSE(empty.summary.partial);

  dir.write("a", "a");
  CancelToken token;
  // With the token cancelled before the walk starts, the run is partial and hashes nothing, even
  // though the folder now holds a file.
  token.cancel();
  const WalkedFiles cancelled = walk_and_hash_files({{root}}, options_of({md5}), token, {});
  EXPECT_TRUE(cancelled.summary.partial);
  EXPECT_EQ(cancelled.summary.hashed, 0u);
}

}  // namespace
}  // namespace tarnvell::hasher
