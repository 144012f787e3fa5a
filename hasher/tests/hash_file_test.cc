/*
 * Tests hash_file and hash_examined_file end to end on real files in a scratch directory,
 * comparing their digests with a reference built by feeding the same bytes straight into each
 * digest state. EngineSettings replace the processor count and the read function, so a test can
 * force a hashing mode, count threads, or inject errors, short reads, interruptions, growth,
 * truncation and cancellation at exact points of the read loop. A Recorder stores every progress
 * message with its arrival time, and expect_progress_invariants checks the opening, throttled
 * intermediate and final messages that a completed run must show. Failures are compared by their
 * exact message text.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "hasher/digest.h"
#include "hasher/engine.h"
#include "test_support.h"

namespace tarnvell::hasher {
namespace {

using enum HashAlgorithm;
using testing::expect_file_completed;
using testing::options_of;
using testing::pattern_bytes;
using testing::ScratchDir;
using Clock = std::chrono::steady_clock;

// The arrival time lets the gap between consecutive messages be checked against the 50 ms
// throttle.
struct Message {
  HashProgress progress;
  Clock::time_point at;
};

// Collects progress messages; the engine calls it on its own thread only.
struct Recorder {
  std::vector<Message> messages;

  // The lambda captures this, so the Recorder must outlive the hash_file call that holds the
  // callback; the push_back takes no lock, which holds only because calls come from one thread.
  ProgressCallback callback() {
    return [this](const HashProgress& p) { messages.push_back({p, Clock::now()}); };
  }
};

// Each digest state gets the whole input in a single update and is then consumed by finish, so
// results follow the order of the list built from options, the order the engine's results are
// compared in; value() assumes the list builds for every selection these tests use.
std::vector<HashResult> reference(std::string_view bytes, const HashOptions& options) {
  std::vector<HashResult> out;
  DigestList list = build_digest_list(options).value();
  for (auto& state : list) {
    state.update(bytes);
    out.push_back(std::move(state).finish());
  }
  return out;
}

// Only the processor count is set; the read function and every other setting keep their defaults.
EngineSettings with_processors(unsigned processors) {
  EngineSettings settings;
  settings.processor_count = processors;
  return settings;
}

// One way to hash a file: with the pipelined and single-thread modes (two digests, two or one
// processors) or with BLAKE3's tree (BLAKE3 alone, two processors).
struct ModeRun {
  HashOptions options;
  unsigned processors;
};

const std::vector<ModeRun> EVERY_MODE = {
    {options_of({sha256, md5}), 1}, {options_of({sha256, md5}), 2}, {options_of({blake3}), 2}};

// Returns the Failed message, or a marker text for any other outcome, so an EXPECT_EQ on a
// completed or cancelled outcome prints what came back instead of failing obscurely.
std::string failure_of(const FileHashOutcome& outcome) {
  const auto* failed = std::get_if<Failed>(&outcome);
  return failed ? failed->message : "(not failed)";
}

// Each entry of /proc/self/task is one thread of this process, so the difference from a count
// taken earlier gives the threads started since.
std::size_t thread_count() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator("/proc/self/task")) {
    ++count;
  }
  return count;
}

// Checks what every run that completed must satisfy, whatever the mode.
void expect_progress_invariants(const std::vector<Message>& messages, std::uint64_t size,
                                bool pipelined) {
  // A completed run needs at least its opening and its final message.
  ASSERT_GE(messages.size(), 2u);
  // Opening message: nothing processed out of the size, at 0 percent, except for an empty file,
  // where 0 of 0 is already 100.
  EXPECT_EQ(messages.front().progress, (HashProgress{0, size, size == 0 ? 100.0 : 0.0}));
  EXPECT_EQ(messages.back().progress, (HashProgress{size, size, 100.0}));
  // Only messages strictly between the first and the last are checked as intermediate ones.
  for (std::size_t i = 1; i + 1 < messages.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& p = messages[i].progress;
    // An intermediate message never shows 100, so a percentage of 100 marks the final message
    // alone.
    EXPECT_LE(p.percentage, 99.9);
    EXPECT_GE(p.totalBytes, p.bytesProcessed);
    // Each intermediate message comes at least 50 ms after the one before, the opening message
    // included.
    EXPECT_GE(messages[i].at - messages[i - 1].at, std::chrono::milliseconds(50));
    // The byte-count ordering is checked from the second intermediate message on; the first is
    // compared with the opening message only by time.
    if (i > 1) {
      // With workers the processed count must rise strictly between intermediate messages; the
      // single-thread mode may repeat a count.
      if (pipelined) {
        EXPECT_GT(p.bytesProcessed, messages[i - 1].progress.bytesProcessed);
      } else {
        EXPECT_GE(p.bytesProcessed, messages[i - 1].progress.bytesProcessed);
      }
    }
  }
}

// 200'003 bytes with every algorithm under default settings; the progress check uses the
// non-pipelined, non-decreasing rule.
TEST(HashFile, HashesEveryAlgorithmLikeTheDigestsThemselves) {
  ScratchDir dir;
  const std::string bytes = pattern_bytes(200'003);
  const auto path = dir.write("pattern", bytes);
  Recorder recorder;
  const auto outcome = hash_file(path, HashOptions::all(), CancelToken(), recorder.callback());
  const auto& completed = expect_file_completed(outcome);
  EXPECT_EQ(completed.hashes, reference(bytes, HashOptions::all()));
  EXPECT_EQ(completed.total_bytes, bytes.size());
  // A run with a selection takes measurable time, unlike the empty selection below, which reports
  // exactly 0.
  EXPECT_GT(completed.elapsed_ms, 0.0);
  expect_progress_invariants(recorder.messages, bytes.size(), false);
}

// Sizes at and just past each mode threshold; the thread count seen by the reader shows which
// mode ran, and every mode must produce the same digests.
TEST(HashFile, ModeChoiceAtTheThresholdsAndAllModesAgree) {
  // workers is the number of threads expected beyond those present before the run.
  struct Case {
    std::size_t size;
    HashOptions options;
    unsigned processors;
    std::size_t workers;
  };

  // Worked from the table: at 8'388'607 bytes (8 MiB minus one) no single algorithm gets a worker;
  // at 8'388'608 SHA-1 gets one, BLAKE3 gets processors minus one (3 with four), and one processor
  // always means none. The SHA-256 and MD5 pair switches at 4'194'304, getting two workers with
  // two processors, CRC32 with XXH3-64 at 16'777'216, and all algorithms at 20'000'001 get two or
  // three workers.
  const Case cases[] = {
      {8'388'607, options_of({crc32}), 2, 0},
      {8'388'607, options_of({blake3}), 4, 0},
      {8'388'607, options_of({sha1}), 2, 0},
      // Alone past the threshold: a checksum faster than reading stays on the reading thread, a
      // slower digest gets a worker, BLAKE3 gets every processor.
      {8'388'608, options_of({crc32}), 2, 0},
      {8'388'608, options_of({xxh364}), 4, 0},
      {8'388'608, options_of({sha1}), 2, 1},
      {8'388'608, options_of({crc16}), 2, 1},
      {8'388'608, options_of({blake3}), 2, 1},
      {8'388'608, options_of({blake3}), 4, 3},
      {8'388'608, options_of({blake3}), 1, 0},
      {8'388'608, options_of({crc32}), 1, 0},
      {4'194'303, options_of({sha256, md5}), 2, 0},
      {4'194'304, options_of({sha256, md5}), 2, 2},
      {16'777'215, options_of({crc32, xxh364}), 2, 0},
      {16'777'216, options_of({crc32, xxh364}), 2, 2},
      {20'000'001, HashOptions::all(), 2, 2},
      {20'000'001, HashOptions::all(), 3, 3},
      {20'000'001, HashOptions::all(), 1, 0},
  };
  ScratchDir dir;
  std::string bytes;
  std::string path;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes, " + std::to_string(c.processors) + " cpus");
    // Cases of equal size are adjacent, so the file is rewritten only when the size changes.
    if (bytes.size() != c.size) {
      bytes = pattern_bytes(c.size);
      path = dir.write("file-" + std::to_string(c.size), bytes);
    }
    // The baseline is taken just before each run, so the difference counts only threads alive at
    // the first read beyond those present now.
    const std::size_t baseline = thread_count();
    std::size_t seen = 0;
    EngineSettings settings = with_processors(c.processors);
    // Samples the thread count on the first read only, when any worker of this run is expected to
    // exist, then reads normally.
    settings.read = [&](int fd, void* buffer, std::size_t size) {
      if (seen == 0) {
        seen = thread_count();
      }
      return ::read(fd, buffer, size);
    };
    Recorder recorder;
    const auto outcome = hash_file(path, c.options, CancelToken(), recorder.callback(), settings);
    const auto& completed = expect_file_completed(outcome);
    // The thread difference tells which mode ran; the digest comparison below shows each mode
    // gives the same result.
    EXPECT_EQ(seen - baseline, c.workers);
    EXPECT_EQ(completed.hashes, reference(bytes, c.options));
    EXPECT_EQ(completed.total_bytes, c.size);
    // Strictly rising progress is required exactly where a worker ran.
    expect_progress_invariants(recorder.messages, c.size, c.workers > 0);
  }
}

// 32 MiB through SHA3-512 and RIPEMD-160 is meant to outlast the 50 ms throttle, so the run must
// show at least one intermediate message besides the opening and final ones.
TEST(HashFile, ProgressIsThrottledCappedAndFinal) {
  ScratchDir dir;
  const std::size_t size = 32 * 1024 * 1024;
  const auto path = dir.write("big", pattern_bytes(size));
  const auto options = options_of({sha3512, ripemd160});
  // One processor forces the reading thread alone; with two the progress check applies the
  // pipelined rule.
  for (unsigned processors : {1u, 2u}) {
    SCOPED_TRACE(processors);
    Recorder recorder;
    const auto outcome =
        hash_file(path, options, CancelToken(), recorder.callback(), with_processors(processors));
    expect_file_completed(outcome);
    EXPECT_GE(recorder.messages.size(), 3u) << "expected at least one running message";
    expect_progress_invariants(recorder.messages, size, processors > 1);
  }
}

// An empty file sends exactly two messages, both 0 of 0 at 100 percent, since nothing remains to
// do.
TEST(HashFile, EmptyFileSendsFirstAndFinalAtHundredPercent) {
  ScratchDir dir;
  const auto path = dir.write("empty", "");
  Recorder recorder;
  const auto outcome =
      hash_file(path, options_of({md5, crc32}), CancelToken(), recorder.callback());
  const auto& completed = expect_file_completed(outcome);
  EXPECT_EQ(completed.hashes, (std::vector<HashResult>{{"MD5", "d41d8cd98f00b204e9800998ecf8427e"},
                                                       {"CRC32", "00000000"}}));
  EXPECT_EQ(completed.total_bytes, 0u);
  ASSERT_EQ(recorder.messages.size(), 2u);
  EXPECT_EQ(recorder.messages[0].progress, (HashProgress{0, 0, 100.0}));
  EXPECT_EQ(recorder.messages[1].progress, (HashProgress{0, 0, 100.0}));
}

// An empty selection still opens and checks the path, reports the file's size, takes 0 ms and
// sends no progress; a missing path fails with the same open error as with a selection.
TEST(HashFile, NoSelectionCompletesWithoutProgressButBadPathsStillFail) {
  ScratchDir dir;
  const auto path = dir.write("five", "12345");
  Recorder recorder;
  const auto outcome = hash_file(path, HashOptions{}, CancelToken(), recorder.callback());
  const auto& completed = expect_file_completed(outcome);
  EXPECT_TRUE(completed.hashes.empty());
  EXPECT_EQ(completed.total_bytes, 5u);
  EXPECT_EQ(completed.elapsed_ms, 0.0);
  EXPECT_TRUE(recorder.messages.empty());
  // Error texts take the form of the C library's description followed by "(os error N)" with the
  // errno value.
  EXPECT_EQ(failure_of(hash_file((dir.path() / "missing").string(), HashOptions{}, CancelToken(),
                                 recorder.callback())),
            "Failed to open file: No such file or directory (os error 2)");
}

TEST(HashFile, PathProblemsFailWithTheirTexts) {
  ScratchDir dir;
  const auto file = dir.write("file", "abc");
  const auto fifo = (dir.path() / "fifo").string();
  // A named pipe and the character device /dev/null both open but are rejected as not regular
  // files.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto dangling = (dir.path() / "dangling").string();
  // The link's target does not exist, so following it fails with ENOENT just like a missing path.
  ASSERT_EQ(::symlink((dir.path() / "nowhere").c_str(), dangling.c_str()), 0);
  const auto to_dir = (dir.path() / "to-dir").string();
  // A link to a directory is followed and reported as a directory, the same as the directory
  // itself.
  ASSERT_EQ(::symlink(dir.path().c_str(), to_dir.c_str()), 0);

  struct Case {
    std::string path;
    std::string message;
  };

  const Case cases[] = {
      {(dir.path() / "missing").string(),
       "Failed to open file: No such file or directory (os error 2)"},
      {dangling, "Failed to open file: No such file or directory (os error 2)"},
      {file + "/below", "Failed to open file: Not a directory (os error 20)"},
      {dir.path().string(), "Selected path is a directory, not a file"},
      {to_dir, "Selected path is a directory, not a file"},
      {fifo, "Selected path is not a regular file"},
      {"/dev/null", "Selected path is not a regular file"},
  };
  // The entry for a path examined already opens it first and finds the same with the descriptor.
  for (const auto entry : {&hash_file, &hash_examined_file}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.path + (entry == &hash_file ? " by hash_file" : " by hash_examined_file"));
      Recorder recorder;
      EXPECT_EQ(
          failure_of(entry(c.path, options_of({md5}), CancelToken(), recorder.callback(), {})),
          c.message);
      // A path failure sends no progress at all.
      EXPECT_TRUE(recorder.messages.empty());
    }
  }
}

// The link is followed and the target's bytes are hashed; a null callback is accepted.
TEST(HashFile, SymbolicLinkToAFileIsHashed) {
  ScratchDir dir;
  const auto file = dir.write("file", "abc");
  const auto link = (dir.path() / "link").string();
  ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
  const auto outcome = hash_file(link, options_of({md5}), CancelToken(), nullptr);
  EXPECT_EQ(expect_file_completed(outcome).hashes,
            (std::vector<HashResult>{{"MD5", "900150983cd24fb0d6963f7d28e17f72"}}));
}

// Root reads any file, so the unreadable case runs in a child that drops to an unprivileged user.
TEST(HashFile, PermissionDeniedNamesTheOsError) {
  ScratchDir dir;
  const auto file = dir.write("secret", "abc");
  // Mode 0000 denies opening the file to a non-root user, while 0755 on the directory lets the
  // child reach it, so the error comes from the file itself.
  ASSERT_EQ(::chmod(file.c_str(), 0000), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  int pipe_fds[2];
  // The child cannot report through gtest, so it sends the failure text to the parent through this
  // pipe.
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipe_fds[0]);
    // Only root needs to drop privileges; the group is changed first because an unprivileged
    // process cannot change it afterwards, and exit code 3 marks a failed drop.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      ::_exit(3);
    }
    const auto message = failure_of(hash_file(file, options_of({md5}), CancelToken(), nullptr));
    // Exit code 0 only when the whole text went out in one write, 4 otherwise; _exit skips the
    // handlers the child inherited from the test process.
    const ssize_t written = ::write(pipe_fds[1], message.data(), message.size());
    ::_exit(written == static_cast<ssize_t>(message.size()) ? 0 : 4);
  }
  ::close(pipe_fds[1]);
  // The parent closed its own write end first, so the read loop ends at end-of-file once the child
  // exits instead of blocking.
  std::string message;
  char buffer[256];
  ssize_t n;
  while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) {
    message.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  // Reaps the child; an exit code other than 0 means the text below cannot be trusted.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "child could not drop privileges or report";
  EXPECT_EQ(message, "Failed to open file: Permission denied (os error 13)");
}

// A read error in the middle of the file must fail the task in every mode, stop the workers and
// send no final message.
TEST(HashFile, ReadErrorMidFileFailsInEveryMode) {
  ScratchDir dir;
  const std::size_t size = 12 * 1024 * 1024;
  const auto path = dir.write("big", pattern_bytes(size));
  for (const auto& [options, processors] : EVERY_MODE) {
    SCOPED_TRACE(processors);
    EngineSettings settings = with_processors(processors);
    std::size_t delivered = 0;
    // Once 5 MiB have been delivered every further read fails with EIO, well inside the 12 MiB
    // file; failed or empty reads add nothing to the count.
    settings.read = [&](int fd, void* buffer, std::size_t want) -> ssize_t {
      if (delivered >= 5 * 1024 * 1024) {
        errno = EIO;
        return -1;
      }
      const ssize_t n = ::read(fd, buffer, want);
      delivered += n > 0 ? static_cast<std::size_t>(n) : 0;
      return n;
    };
    Recorder recorder;
    const auto outcome = hash_file(path, options, CancelToken(), recorder.callback(), settings);
    EXPECT_EQ(failure_of(outcome), "Failed to read file: Input/output error (os error 5)");
    // Checking that no message reaches 100 shows no final message was sent.
    for (const auto& m : recorder.messages) {
      EXPECT_LT(m.progress.percentage, 100.0);
    }
  }
}

TEST(HashFile, InterruptedReadsAreRetried) {
  ScratchDir dir;
  const std::string bytes = pattern_bytes(10 * 1024 * 1024);
  const auto path = dir.write("big", bytes);
  const std::vector<ModeRun> runs = {
      {options_of({crc32, sha1}), 1}, {options_of({crc32, sha1}), 2}, {options_of({blake3}), 2}};
  for (const auto& [options, processors] : runs) {
    SCOPED_TRACE(processors);
    EngineSettings settings = with_processors(processors);
    int calls = 0;
    // Every third call fails with EINTR, and the rest return at most 300'001 bytes, an odd size,
    // so chunk boundaries fall at uneven offsets; identical digests show interrupted reads were
    // retried and short reads joined.
    settings.read = [&](int fd, void* buffer, std::size_t want) -> ssize_t {
      if (++calls % 3 == 0) {
        errno = EINTR;
        return -1;
      }
      // Short reads too: the buffer must still be filled before a chunk is handed on.
      return ::read(fd, buffer, std::min<std::size_t>(want, 300'001));
    };
    const auto outcome = hash_file(path, options, CancelToken(), nullptr, settings);
    EXPECT_EQ(expect_file_completed(outcome).hashes, reference(bytes, options));
  }
}

TEST(HashFile, FileThatGrowsWhileReadIsHashedToItsEndAtReadingTime) {
  ScratchDir dir;
  const std::string start = pattern_bytes(9 * 1024 * 1024);
  const std::string extra = pattern_bytes(3 * 1024 * 1024 + 17);
  const std::vector<ModeRun> runs = {{options_of({sha256, crc32}), 1},
                                     {options_of({sha256, crc32}), 2},
                                     {options_of({blake3}), 2}};
  for (const auto& [options, processors] : runs) {
    SCOPED_TRACE(processors);
    const auto path = dir.write("growing-" + std::to_string(processors), start);
    EngineSettings settings = with_processors(processors);
    bool grown = false;
    // Before the first read, 3 MiB plus 17 bytes are appended to the 9 MiB file whose size the
    // engine already took, so the data read runs past that size.
    settings.read = [&](int fd, void* buffer, std::size_t want) -> ssize_t {
      if (!grown) {
        grown = true;
        std::ofstream(path, std::ios::binary | std::ios::app)
            .write(extra.data(), static_cast<std::streamsize>(extra.size()));
      }
      return ::read(fd, buffer, want);
    };
    Recorder recorder;
    const auto outcome = hash_file(path, options, CancelToken(), recorder.callback(), settings);
    const auto& completed = expect_file_completed(outcome);
    const std::uint64_t total = start.size() + extra.size();
    EXPECT_EQ(completed.total_bytes, total);
    EXPECT_EQ(completed.hashes, reference(start + extra, options));
    ASSERT_GE(recorder.messages.size(), 2u);
    // The opening message carries the size from before the growth, and the final one the bytes
    // actually read.
    EXPECT_EQ(recorder.messages.front().progress.totalBytes, start.size());
    EXPECT_EQ(recorder.messages.back().progress, (HashProgress{total, total, 100.0}));
    for (std::size_t i = 1; i + 1 < recorder.messages.size(); ++i) {
      const auto& p = recorder.messages[i].progress;
      // Intermediate totals never drop below the first size, nor below the bytes processed so far,
      // so they follow the file's growth.
      EXPECT_GE(p.totalBytes, std::max<std::uint64_t>(start.size(), p.bytesProcessed));
      EXPECT_LE(p.percentage, 99.9);
    }
  }
}

// Starts at index 1 because an opening message at 100, which only an empty file sends, is not a
// final one.
bool any_final(const std::vector<Message>& messages) {
  for (std::size_t i = 1; i < messages.size(); ++i) {
    if (messages[i].progress.percentage >= 100.0) {
      return true;
    }
  }
  return false;
}

// Truncated for real once reading has begun: what follows the first read is a mix of the old
// file's start and nothing, a digest of neither version.
TEST(HashFile, FileThatShrinksWhileReadFailsInBothModes) {
  ScratchDir dir;
  const std::string bytes = pattern_bytes(12 * 1024 * 1024);
  for (unsigned processors : {1u, 2u}) {
    SCOPED_TRACE(processors);
    const auto path = dir.write("shrinking-" + std::to_string(processors), bytes);
    EngineSettings settings = with_processors(processors);
    bool truncated = false;
    // The first read returns data from the full file, and only then is the file cut to 3 MiB, so
    // later reads end early.
    settings.read = [&](int fd, void* buffer, std::size_t want) -> ssize_t {
      const ssize_t n = ::read(fd, buffer, want);
      if (!truncated) {
        truncated = true;
        EXPECT_EQ(::truncate(path.c_str(), 3 * 1024 * 1024), 0);
      }
      return n;
    };
    Recorder recorder;
    const auto outcome =
        hash_file(path, options_of({sha256, md5}), CancelToken(), recorder.callback(), settings);
    EXPECT_EQ(failure_of(outcome),
              "Failed to read file: the file changed while it was read (it became shorter)");
    // A shortened file fails without a final message in both modes.
    EXPECT_FALSE(any_final(recorder.messages));
  }
}

// Pseudo files (sysfs attributes, some network file systems) report a size they do not deliver:
// their end is the end, as it always was.
TEST(HashFile, FileThatEndsEarlyButKeepsItsSizeIsHashedToItsEnd) {
  ScratchDir dir;
  const std::string bytes = pattern_bytes(4096);
  const auto path = dir.write("pseudo", bytes);
  EngineSettings settings = with_processors(1);
  // Returns at most 6 bytes while the offset is 0 and end-of-file afterwards, although the file's
  // size says 4096.
  settings.read = [&](int fd, void* buffer, std::size_t want) -> ssize_t {
    // Like a sysfs attribute: a few bytes, then the end, whatever the size said.
    return ::lseek(fd, 0, SEEK_CUR) == 0 ? ::read(fd, buffer, std::min<std::size_t>(want, 6)) : 0;
  };
  const auto outcome = hash_file(path, options_of({crc32}), CancelToken(), nullptr, settings);
  const auto& completed = expect_file_completed(outcome);
  // The result covers the 6 bytes delivered, not the size that was reported.
  EXPECT_EQ(completed.total_bytes, 6u);
  EXPECT_EQ(completed.hashes, reference(bytes.substr(0, 6), options_of({crc32})));
}

// A token cancelled in advance gives Cancelled even for a path that does not exist, so the token
// is checked before the path, and no progress is sent.
TEST(HashFile, TokenSetBeforehandCancelsBeforeAnyCheck) {
  CancelToken token;
  token.cancel();
  Recorder recorder;
  EXPECT_TRUE(std::holds_alternative<Cancelled>(
      hash_file("/nonexistent/file", HashOptions::all(), token, recorder.callback())));
  EXPECT_TRUE(recorder.messages.empty());
}

// The token is set by the reading boundary itself, so the moment is exact: after the second read,
// or when the end of file is reached (after all data, before the finish).
TEST(HashFile, TokenSetDuringOrAfterReadingCancelsWithoutResults) {
  ScratchDir dir;
  const auto path = dir.write("big", pattern_bytes(20 * 1024 * 1024));
  const std::vector<ModeRun> runs = {
      {HashOptions::all(), 1}, {HashOptions::all(), 2}, {options_of({blake3}), 2}};
  for (bool at_end : {false, true}) {
    for (const auto& [options, processors] : runs) {
      SCOPED_TRACE(std::string(at_end ? "at end" : "during") + ", cpus " +
                   std::to_string(processors));
      CancelToken token;
      EngineSettings settings = with_processors(processors);
      int reads = 0;
      settings.read = [&](int fd, void* buffer, std::size_t want) -> ssize_t {
        const ssize_t n = ::read(fd, buffer, want);
        // During: cancels once the second read has returned; at end: cancels on the read that
        // returns 0, after all data but before any finish, which must still discard the results.
        if ((!at_end && ++reads == 2) || (at_end && n == 0)) {
          token.cancel();
        }
        return n;
      };
      Recorder recorder;
      const auto outcome = hash_file(path, options, token, recorder.callback(), settings);
      EXPECT_TRUE(std::holds_alternative<Cancelled>(outcome)) << failure_of(outcome);
      EXPECT_FALSE(any_final(recorder.messages));
    }
  }
}

TEST(HashFile, CancelFromAnotherThreadDuringHashing) {
  ScratchDir dir;
  const auto path = dir.write("big", pattern_bytes(40 * 1024 * 1024));
  const std::vector<ModeRun> runs = {
      {HashOptions::all(), 1}, {HashOptions::all(), 2}, {options_of({blake3}), 2}};
  for (const auto& [options, processors] : runs) {
    SCOPED_TRACE(processors);
    CancelToken token;
    std::mutex mutex;
    std::condition_variable started;
    bool running = false;
    Recorder recorder;
    // Records the message, then marks the run started under the mutex so the canceller's wait
    // cannot miss it.
    ProgressCallback on_progress = [&](const HashProgress& p) {
      recorder.messages.push_back({p, Clock::now()});
      std::lock_guard lock(mutex);
      running = true;
      started.notify_one();
    };
    // Waits for the first progress message and then cancels; the 40 MiB file is meant to keep
    // hashing going at that moment, and the jthread joins when it leaves scope.
    std::jthread canceller([&] {
      std::unique_lock lock(mutex);
      started.wait(lock, [&] { return running; });
      token.cancel();
    });
    const auto outcome = hash_file(path, options, token, on_progress, with_processors(processors));
    EXPECT_TRUE(std::holds_alternative<Cancelled>(outcome)) << failure_of(outcome);
    EXPECT_FALSE(any_final(recorder.messages));
  }
}

// BLAKE3 alone is hashed as subtrees on every processor; the joined digest must be b3sum's at the
// sizes around the mode's threshold and its power-of-two chunk counts.
TEST(HashFile, Blake3AloneOnOneToFourProcessorsMatchesB3sum) {
  struct Case {
    std::size_t size;
    const char* digest;  // b3sum 1.2.0 of the pattern input of that size
  };

  const Case cases[] = {
      {8'388'607, "46a8be2feb4340bf6adb37b17af1c0a5387d9896f83ccb862fccc99d87ce7d91"},
      {8'388'608, "97c721b6a5edabd8f822dd29141d6f3de37bef364b2d0e1a30f598c971ff373c"},
      {8'388'609, "13879ab4c4b89cf83bc165f5079817853d82d66ef25eb6e55e7d0860850db479"},
      {16'777'215, "389068301ddb353d9fddee2d342e3d5978cc5babdbec7de2e44f724492bb0168"},
      {16'777'216, "1646a0c4757e027c2ca26997599f6415fd3c60f8c553fe069bc644aa2c292656"},
      {16'777'217, "2cf624f9cc199ec1efde37b13a486f98eac25cc088780fd6481502e325cc0f3e"},
      {20'000'000, "6a1ad25098fc41d041b8dde568a6caec3b2bcc8768eb80f0093a07710b3879d5"},
  };
  ScratchDir dir;
  const std::string bytes = pattern_bytes(20'000'000);
  // Each case writes the first c.size bytes of one 20'000'000-byte pattern over the same file,
  // then hashes it on one to four processors.
  for (const auto& c : cases) {
    const auto path = dir.write("pattern", std::string_view(bytes).substr(0, c.size));
    for (unsigned processors = 1; processors <= 4; ++processors) {
      SCOPED_TRACE(std::to_string(c.size) + " bytes, " + std::to_string(processors) + " cpus");
      Recorder recorder;
      const auto outcome = hash_file(path, options_of({blake3}), CancelToken(), recorder.callback(),
                                     with_processors(processors));
      const auto& completed = expect_file_completed(outcome);
      EXPECT_EQ(completed.hashes, (std::vector<HashResult>{{"BLAKE3", c.digest}}));
      EXPECT_EQ(completed.total_bytes, c.size);
      // The pipelined progress rule applies only with more than one processor and at least
      // 8'388'608 bytes, the sizes where BLAKE3 alone got workers above.
      expect_progress_invariants(recorder.messages, c.size, processors > 1 && c.size > 8'388'607);
    }
  }
}

TEST(HashFile, FailingProgressSendIsIgnored) {
  ScratchDir dir;
  const std::string bytes = pattern_bytes(9 * 1024 * 1024);
  const auto path = dir.write("big", bytes);
  for (unsigned processors : {1u, 2u}) {
    int calls = 0;
    // Throws on every call; the run must still complete with correct digests.
    ProgressCallback throwing = [&](const HashProgress&) {
      ++calls;
      throw std::runtime_error("channel closed");
    };
    const auto outcome =
        hash_file(path, options_of({sha1}), CancelToken(), throwing, with_processors(processors));
    EXPECT_EQ(expect_file_completed(outcome).hashes, reference(bytes, options_of({sha1})));
    // At least two calls show that sending went on after the first throw instead of stopping.
    EXPECT_GE(calls, 2);
  }
}

}  // namespace
}  // namespace tarnvell::hasher
