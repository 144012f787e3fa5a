/*
 * Tests the file walk. `list_files` is run over a tree built in `SetUp` that holds every kind of
 * entry the walk has a rule for. The tests check entry order, state, skip kind, size and reason,
 * and how the common base folder is chosen for several roots. They also check that an unreadable
 * folder is reported when the walk runs unprivileged in a forked child, and that a cancelled token
 * answers `Cancelled`. `walk_and_hash_files` is driven down a 20,000-level chain under a lowered
 * descriptor limit. The RAII helpers `BoundSocket`, `DeepChain` and `DescriptorLimit` build those
 * conditions and undo them at scope end.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "hasher/digest.h"
#include "hasher/file_list.h"
#include "hasher/hash_files.h"
#include "test_support.h"

namespace tarnvell::hasher {
namespace {

namespace fs = std::filesystem;
using enum HashAlgorithm;
using testing::options_of;
using testing::ScratchDir;

// The fields of a listed entry compared as a whole; the reason is left out and checked in its own
// test. A defaulted `==` lets a full expected listing be compared in one assertion.
struct Row {
  std::string relative;
  ListedState state;
  SkipKind skip;
  std::uint64_t size;

  bool operator==(const Row&) const = default;
};

// Enums are printed as integers so gtest can show a differing row in its failure message.
std::ostream& operator<<(std::ostream& out, const Row& row) {
  return out << '{' << row.relative << ' ' << static_cast<int>(row.state) << ' '
             << static_cast<int>(row.skip) << ' ' << row.size << '}';
}

// Takes the outcome by value so the listing can be moved out. A cancelled outcome records a
// failure and returns an empty listing, so later comparisons fail instead of crashing.
FileListing expect_listing(ListOutcome outcome) {
  if (std::holds_alternative<Cancelled>(outcome)) {
    ADD_FAILURE() << "cancelled";
    return {};
  }
  return std::get<FileListing>(std::move(outcome));
}

// Keeps the listing's order, since order is part of what is asserted.
std::vector<Row> rows_of(const FileListing& listing) {
  std::vector<Row> rows;
  for (const ListedFile& file : listing.files) {
    rows.push_back(Row{file.relative, file.state, file.skip, file.size});
  }
  return rows;
}

// A linear search for the first entry with that exact relative name; nullptr if there is none.
const ListedFile* find(const FileListing& listing, std::string_view relative) {
  for (const ListedFile& file : listing.files) {
    if (file.relative == relative) {
      return &file;
    }
  }
  return nullptr;
}

// A Unix socket bound in the tree; the descriptor is kept open for the test's length.
class BoundSocket {
 public:
  // Binding creates the socket file at `path`. The path must fit in `sun_path` with room for a
  // terminating NUL. The zeroed address plus a copy of at most size - 1 bytes keeps that NUL in
  // place. If `socket` fails, `fd_` is -1 and the bind expectation reports it.
  explicit BoundSocket(const fs::path& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    EXPECT_LT(text.size(), sizeof address.sun_path);
    text.copy(address.sun_path, sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  }

  BoundSocket(const BoundSocket&) = delete;
  BoundSocket& operator=(const BoundSocket&) = delete;

  // Closing the descriptor does not remove the socket file from the tree.
  ~BoundSocket() { ::close(fd_); }

 private:
  int fd_;
};

// One tree with every kind of entry the walk has a rule for, built here rather than committed.
class ListFilesTree : public ::testing::Test {
 protected:
  // The links cover every case the walk distinguishes. A link to a file and a link to a folder,
  // "loop-up" pointing back at the tree root, a dangling link, two links pointing at each other,
  // and a link to a character device.
  void SetUp() override {
    root_ = dir_.path() / "tree";
    fs::create_directories(root_ / "a" / "deep");
    fs::create_directories(root_ / "empty");
    write("a/deep/leaf.txt", "leaf");
    write("a-b", "dash sorts before the folder a's slash");
    write("B", "capitals sort first");
    write(".hidden", "hidden files count");
    write("\xc3\xa9t\xc3\xa9.txt", "utf-8 name");
    write("r\xe9sum\xe9.txt", "latin-1 name");
    write("zero", "");
    fs::create_symlink("a/deep/leaf.txt", root_ / "link-to-file");
    fs::create_symlink("a", root_ / "link-to-folder");
    fs::create_symlink("..", root_ / "a" / "loop-up");
    fs::create_symlink("missing", root_ / "dangling");
    fs::create_symlink("cycle-2", root_ / "cycle-1");
    fs::create_symlink("cycle-1", root_ / "cycle-2");
    fs::create_symlink("/dev/null", root_ / "device");
    // Creation failures stop the fixture at once, since every test depends on the full tree.
    ASSERT_EQ(::mkfifo((root_ / "fifo").c_str(), 0600), 0);
    // Held in a member so the socket stays bound while the test runs.
    socket_ = std::make_unique<BoundSocket>(root_ / "socket");
  }

  // Names are relative to the tree root, which `ScratchDir` holds under "tree".
  void write(const std::string& relative, std::string_view bytes) {
    dir_.write("tree/" + relative, bytes);
  }

  ScratchDir dir_;
  fs::path root_;
  std::unique_ptr<BoundSocket> socket_;
};

TEST_F(ListFilesTree, ListsEveryKindOfEntryInByteOrder) {
  // With a single folder as root, that folder itself becomes the base and every relative name is
  // taken below it.
  const FileListing listing = expect_listing(list_files({{root_.string()}}, CancelToken()));
  EXPECT_EQ(listing.base, root_.string());
  using enum ListedState;
  // Entries are sorted by raw bytes: "." before "B" before "a", and "a-b" before "a/deep" because
  // '-' is a smaller byte than '/'. The name whose first byte is above ASCII sorts after "zero".
  // Queued sizes are content lengths, so "hidden files count" gives 18. Skipped and failed entries
  // show 0. "link-to-file" is followed and shows its target's 4 bytes.
  const std::vector<Row> expected = {
      {".hidden", queued, SkipKind::none, 18},
      {"B", queued, SkipKind::none, 19},
      {"a-b", queued, SkipKind::none, 38},
      {"a/deep/leaf.txt", queued, SkipKind::none, 4},
      {"a/loop-up", skipped, SkipKind::folder_link, 0},
      {"cycle-1", failed, SkipKind::none, 0},
      {"cycle-2", failed, SkipKind::none, 0},
      {"dangling", failed, SkipKind::none, 0},
      {"device", skipped, SkipKind::character_device, 0},
      {"fifo", skipped, SkipKind::fifo, 0},
      {"link-to-file", queued, SkipKind::none, 4},
      {"link-to-folder", skipped, SkipKind::folder_link, 0},
      {"r\xe9sum\xe9.txt", queued, SkipKind::none, 12},
      {"socket", skipped, SkipKind::socket, 0},
      {"zero", queued, SkipKind::none, 0},
      {"\xc3\xa9t\xc3\xa9.txt", queued, SkipKind::none, 10},
  };
  EXPECT_EQ(rows_of(listing), expected);
}

// Failures carry the system's error text with its number. Skips carry fixed wording, and queued
// entries carry an empty reason.
TEST_F(ListFilesTree, GivesTheSystemsReasonsAndFixedSkipTexts) {
  const FileListing listing = expect_listing(list_files({{root_.string()}}, CancelToken()));

  struct Case {
    std::string relative;
    std::string reason;
  };

  const Case cases[] = {
      {"dangling", "No such file or directory (os error 2)"},
      {"cycle-1", "Too many levels of symbolic links (os error 40)"},
      {"link-to-folder", "Link to a folder, not followed"},
      {"fifo", "Named pipe"},
      {"socket", "Socket"},
      {"device", "Character device"},
      {"B", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relative);
    const ListedFile* file = find(listing, c.relative);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->reason, c.reason);
  }
  // `listed_path` rebuilds the full path by joining the base and the relative name.
  EXPECT_EQ(listed_path(listing, *find(listing, "a/deep/leaf.txt")),
            (root_ / "a/deep/leaf.txt").string());
}

// Runs the walk as an unprivileged user when the tests run as root, who reads any folder: in a
// child process that drops to "nobody" and hands back the failed entries as "path\treason" lines.
std::string failed_entries_as_user(const fs::path& root) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) {
    return "pipe failed";
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_ends[0]);
    // The group is dropped before the user, because once the user is no longer root, changing the
    // group is no longer permitted.
    if (::geteuid() == 0 &&
        (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)) {
      ::_exit(2);
    }
    std::string out;
    const auto outcome = list_files({{root.string()}}, CancelToken());
    if (const auto* listing = std::get_if<FileListing>(&outcome)) {
      for (const ListedFile& file : listing->files) {
        if (file.state == ListedState::failed) {
          out += file.relative + "\t" + file.reason + "\n";
        }
      }
    }
    const ssize_t written = ::write(pipe_ends[1], out.data(), out.size());
    ::_exit(written == static_cast<ssize_t>(out.size()) ? 0 : 3);
  }
  ::close(pipe_ends[1]);
  std::string received;
  char buffer[4096];
  // Reads until end of file, which comes once the child exits and its write end closes.
  for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
    received.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Reaping the child after the read also confirms it exited cleanly rather than by a signal.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return received;
}

TEST_F(ListFilesTree, AnUnreadableFolderIsListedAsFailedAndTheRestGoesOn) {
  // Everything on the way to the tree may be entered by the user the walk runs as.
  for (fs::path at = root_; at != dir_.path().parent_path(); at = at.parent_path()) {
    ::chmod(at.c_str(), 0755);
  }
  // Mode 0 refuses even the owner, so the test holds whether or not the child drops privileges.
  ASSERT_EQ(::chmod((root_ / "a" / "deep").c_str(), 0), 0);
  const std::string failed = failed_entries_as_user(root_);
  ::chmod((root_ / "a" / "deep").c_str(), 0700);
  // The unreadable folder is named with a trailing '/' and its reason prefixed. Every other entry
  // is still listed, and the rest of the walk goes on.
  EXPECT_EQ(failed,
            "a/deep/\tFolder cannot be read: Permission denied (os error 13)\n"
            "cycle-1\tToo many levels of symbolic links (os error 40)\n"
            "cycle-2\tToo many levels of symbolic links (os error 40)\n"
            "dangling\tNo such file or directory (os error 2)\n"
            // The link's target sits in the folder that cannot be read.
            "link-to-file\tPermission denied (os error 13)\n");
}

TEST_F(ListFilesTree, ChosenItemsAreNamedFromTheFolderThatHoldsThemAll) {
  struct Case {
    std::string name;
    std::vector<std::string> roots;
    std::string base;
    std::vector<std::string> relatives;
  };

  const std::string tree = root_.string();
  // The base is the deepest folder holding every chosen item. A single file gives its own folder,
  // and trailing slashes and repeats change nothing. A chosen link to a folder is walked and
  // becomes the base itself, though the same link met inside the tree is skipped. A missing item
  // still takes part in choosing the base and is listed as a failed entry.
  const Case cases[] = {
      {"one file: its folder", {tree + "/a/deep/leaf.txt"}, tree + "/a/deep", {"leaf.txt"}},
      {"files in two folders: their common folder",
       {tree + "/zero", tree + "/a/deep/leaf.txt"},
       tree,
       {"a/deep/leaf.txt", "zero"}},
      {"a folder among files: its entries under its name",
       {tree + "/a/", tree + "/B"},
       tree,
       {"B", "a/deep/leaf.txt", "a/loop-up"}},
      {"an item inside a chosen folder is listed once",
       {tree + "/a/deep", tree + "/a/deep/leaf.txt", tree + "/a/deep/"},
       tree + "/a/deep",
       {"leaf.txt"}},
      {"a chosen link to a folder is walked",
       {tree + "/link-to-folder"},
       tree + "/link-to-folder",
       {"deep/leaf.txt", "loop-up"}},
      {"a missing item is failed", {tree + "/nothing", tree + "/B"}, tree, {"B", "nothing"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FileListing listing = expect_listing(list_files(c.roots, CancelToken()));
    EXPECT_EQ(listing.base, c.base);
    std::vector<std::string> relatives;
    for (const ListedFile& file : listing.files) {
      relatives.push_back(file.relative);
    }
    EXPECT_EQ(relatives, c.relatives);
  }
}

// A chain of `depth` folders named "d" below `top`, each maybe with a file "f", made and removed
// through descriptors: its deepest paths are far longer than any path the system opens.
class DeepChain {
 public:
  // Each level is made and entered relative to the previous level's descriptor, so no call ever
  // takes the full, overlong path. Map keys are levels: level 1 puts "f" in `top`/d. The loop
  // stops quietly once any open fails.
  DeepChain(const fs::path& top, std::size_t depth, const std::map<std::size_t, std::string>& files)
      : top_(top), depth_(depth) {
    int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY);
    for (std::size_t level = 1; level <= depth && fd >= 0; ++level) {
      EXPECT_EQ(::mkdirat(fd, "d", 0755), 0);
      const int below = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
      ::close(fd);
      fd = below;
      if (const auto file = files.find(level); file != files.end() && fd >= 0) {
        const int out = ::openat(fd, "f", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        EXPECT_EQ(::write(out, file->second.data(), file->second.size()),
                  static_cast<ssize_t>(file->second.size()));
        ::close(out);
      }
    }
    ::close(fd);
  }

  DeepChain(const DeepChain&) = delete;
  DeepChain& operator=(const DeepChain&) = delete;

  // Down to the bottom with one descriptor, then up through "..", removing on the way.
  ~DeepChain() {
    // `level` counts how far the descent got, so the climb back removes exactly the folders it
    // passed through.
    int fd = ::open(top_.c_str(), O_RDONLY | O_DIRECTORY);
    std::size_t level = 0;
    for (int below; level < depth_ && (below = ::openat(fd, "d", O_RDONLY | O_DIRECTORY)) >= 0;
         ++level) {
      ::close(fd);
      fd = below;
    }
    for (; level > 0 && fd >= 0; --level) {
      ::unlinkat(fd, "f", 0);
      const int above = ::openat(fd, "..", O_RDONLY | O_DIRECTORY);
      ::close(fd);
      fd = above;
      ::unlinkat(fd, "d", AT_REMOVEDIR);
    }
    ::close(fd);
  }

 private:
  fs::path top_;
  std::size_t depth_;
};

// The process's soft limit of open descriptors, lowered to `spare` more than are open now for the
// life of this.
class DescriptorLimit {
 public:
  // Counting the entries of /proc/self/fd includes the descriptor the iterator itself holds open,
  // so the count is one above the steady figure. `std::min` keeps the soft limit from ever being
  // raised.
  explicit DescriptorLimit(std::size_t spare) {
    ::getrlimit(RLIMIT_NOFILE, &before_);
    std::size_t open = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) {
      ++open;
    }
    rlimit lowered = before_;
    lowered.rlim_cur = std::min<rlim_t>(before_.rlim_cur, open + spare);
    EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
  }

  DescriptorLimit(const DescriptorLimit&) = delete;
  DescriptorLimit& operator=(const DescriptorLimit&) = delete;

  // The saved limit is restored when the object goes out of scope.
  ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &before_); }

 private:
  rlimit before_{};
};

// A folder 20,000 levels deep neither ends the program nor runs it out of descriptors (the walk
// may hold only a few dozen here): the walk goes down as far as a path can be opened, hashes what
// is there, and lists the folder below as one failed entry that says why it was not entered.
TEST(ListFiles, AFolderTwentyThousandLevelsDeepEndsInOneFailedEntryWithFewDescriptors) {
  ScratchDir dir;
  // Files sit at levels 1, 1000 and 19,999. Only the first two lie within the path limit.
  const DeepChain chain(dir.path(), 20'000, {{1, "top"}, {1'000, "deep"}, {19'999, "deepest"}});
  std::string thousand;
  // One thousand "d/" steps name the level-1000 folder, so its file is that prefix plus "f". The
  // level-1 file is "d/f".
  for (int level = 0; level < 1'000; ++level) {
    thousand += "d/";
  }
  std::vector<ListedFile> listed;
  std::map<std::size_t, FileRow> rows;
  {
    // Scoped so the descriptor limit is lifted again before any assertion runs.
    const DescriptorLimit limit(48);
    FilesCallbacks callbacks;
    // Rows arrive in batches of a variant type. Each alternative carries the index of its entry in
    // the listing, and keying the map by it makes the checks independent of arrival order.
    callbacks.on_rows = [&rows](std::vector<FileRow>&& batch) {
      for (FileRow& row : batch) {
        const std::size_t index = std::visit([](const auto& r) { return r.index; }, row);
        rows.emplace(index, std::move(row));
      }
    };
    WalkedFiles walked =
        walk_and_hash_files({{dir.path().string()}}, options_of({md5}), CancelToken(), callbacks);
    listed = std::move(walked.listing.files);
  }
  // In byte order of the paths: "d/" sorts before "f", so the deepest entry comes first.
  ASSERT_EQ(listed.size(), 3u);
  const ListedFile& too_deep = listed[0];
  EXPECT_EQ(listed[1].relative, thousand + "f");
  EXPECT_EQ(listed[2].relative, "d/f");
  EXPECT_EQ(too_deep.state, ListedState::failed);
  EXPECT_EQ(too_deep.reason,
            "Nested too deeply: its path would pass the 4095 bytes a path may have");
  // The folder not entered, named with its '/': the deepest whose entries could not be opened.
  EXPECT_TRUE(too_deep.relative.starts_with(thousand));
  EXPECT_TRUE(too_deep.relative.ends_with("d/"));
  // Base, a '/' and the relative name together come to 4094 to 4096 bytes, right at the 4095-byte
  // limit the reason names.
  EXPECT_GE(dir.path().string().size() + 1 + too_deep.relative.size(), 4'094u);
  EXPECT_LE(dir.path().string().size() + 1 + too_deep.relative.size(), 4'096u);
  // Only the two hashed files reach `on_rows`; the failed folder produces no row.
  ASSERT_EQ(rows.size(), 2u);
  for (const std::size_t index : {1u, 2u}) {
    SCOPED_TRACE(listed[index].relative.size());
    ASSERT_TRUE(std::holds_alternative<FileHashed>(rows.at(index)));
    // The expected digest is computed directly from the bytes written into each file: "deep" for
    // listing index 1 and "top" for index 2.
    DigestState digest = DigestState::create(md5).value();
    digest.update(index == 1 ? "deep" : "top");
    EXPECT_EQ(std::get<FileHashed>(rows.at(index)).digests,
              std::vector<std::string>{std::move(digest).finish().hash});
  }
}

TEST_F(ListFilesTree, ACancelledWalkAnswersCancelled) {
  CancelToken token;
  // Cancelled before the call, so the walk must answer `Cancelled` rather than a partial listing.
  token.cancel();
  EXPECT_TRUE(std::holds_alternative<Cancelled>(list_files({{root_.string()}}, token)));
}

}  // namespace
}  // namespace tarnvell::hasher
