/*
 * Tests write_file_atomically and temporary_path_beside. The writer fills a short hidden sibling
 * of the target and renames it over the target, so afterwards the target holds either its old
 * bytes or all of the new ones. Most tests work in a TempDir and compare its sorted entries to
 * show that no temporary file is left behind. Failures are injected through FileWriteOps, whose
 * open, write, fsync and rename fields each replace one system call and set errno as the system
 * would. Error texts and file modes are checked exactly. Two tests skip themselves when the
 * process is root or cannot mount a tmpfs.
 */
#include "core/export/atomic_write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/testing/fakes.h"

namespace tarnvell::core {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Planted before a write, so that a failure can be shown to leave it byte for byte.
const std::string OLD_CONTENT = "old,content\n";

TEST(TemporaryPath, IsAShortHiddenSiblingWhateverTheTargetsName) {
  // A 255-byte name, a name with a byte that is not UTF-8, and a bare name must each still give a
  // short sibling.
  const std::string longest(255, 'n');
  for (const std::filesystem::path& target :
       {std::filesystem::path("/home/user/Tarnvell-Export-2026-03-07.csv"),
        std::filesystem::path("/tmp") / longest, std::filesystem::path("/tmp/bad\xFF.csv"),
        std::filesystem::path("out.txt")}) {
    // Cut to 40 characters so that the 255-byte name does not flood the trace.
    SCOPED_TRACE(target.string().substr(0, 40));
    const auto temporary = temporary_path_beside(target);
    // A bare name has no parent path, so its sibling is expected in the current directory.
    EXPECT_EQ(temporary.parent_path(),
              target.has_parent_path() ? target.parent_path() : std::filesystem::path("."));
    const std::string name = temporary.filename().string();
    EXPECT_TRUE(name.starts_with(".tarnvell-")) << name;
    // 22 bytes is the 10-byte prefix .tarnvell- plus 12 characters, and from index 10 on each
    // character must be a lowercase letter or a digit.
    EXPECT_EQ(name.size(), 22u) << name;
    EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789", 10), std::string::npos)
        << name;
  }
  // Two calls for the same target give different names, so the name does not come from the target
  // alone.
  EXPECT_NE(temporary_path_beside("/tmp/x"), temporary_path_beside("/tmp/x"));
}

TEST(WriteFileAtomically, WritesExactlyTheBytesAndLeavesNoTemporaryFile) {
  TempDir dir;
  // Six bytes, including a NUL, CRLF and 0xFF. The explicit length keeps the string from stopping
  // at the NUL.
  const std::string bytes("a\0b\r\n\xFF", 6);
  ASSERT_TRUE(write_file_atomically(dir / "out.csv", bytes).has_value());
  EXPECT_EQ(read_file(dir / "out.csv"), bytes);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.csv"});
}

// Masks off the file-type bits, leaving the permission, setuid, setgid and sticky bits to compare.
mode_t permissions_of(const std::filesystem::path& path) {
  struct stat info {};

  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST(WriteFileAtomically, ReplacingAFileKeepsItsPermissionBitsANewFileFollowsTheMask) {
  struct Case {
    std::optional<mode_t> old_mode;  // none: the target is new
    mode_t expected;
  };

  // The mask is 022: a new file is 0644, and an old file's bits survive it, 0666 included.
  const Case cases[] = {
      {0600, 0600}, {0640, 0640}, {0666, 0666}, {0444, 0444}, {04755, 0755}, {std::nullopt, 0644},
  };
  // The mask is fixed at 022 for the cases, and the caller's mask is restored afterwards.
  const mode_t mask = ::umask(022);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.old_mode ? std::to_string(*c.old_mode) : "new");
    TempDir dir;
    // chmod runs after the write so that the old mode is exact and not reduced by the mask.
    if (c.old_mode) {
      write_file(dir / "out.csv", OLD_CONTENT);
      ::chmod((dir / "out.csv").c_str(), *c.old_mode);
    }
    ASSERT_TRUE(write_file_atomically(dir / "out.csv", "new\n").has_value());
    EXPECT_EQ(read_file(dir / "out.csv"), "new\n");
    // The old bits are copied except setuid, so 04755 becomes 0755, and a new file gets 0666 minus
    // 022, which is 0644.
    EXPECT_EQ(permissions_of(dir / "out.csv"), c.expected);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.csv"});
  }
  ::umask(mask);
}

TEST(WriteFileAtomically, ANameOfTheLongestLengthTheFileSystemTakesIsWritten) {
  TempDir dir;
  // 251 n's plus .csv make 255 bytes. The write succeeds only if the temporary name does not grow
  // with the target's name.
  const std::string longest = std::string(251, 'n') + ".csv";
  ASSERT_EQ(longest.size(), 255u);
  auto written = write_file_atomically(dir / longest, "new\n");
  ASSERT_TRUE(written.has_value()) << written.error();
  EXPECT_EQ(read_file(dir / longest), "new\n");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{longest});
}

// The user's link stays a link; the file at its end gets the new bytes by a rename in its own
// directory (a rename across directories would not be atomic, and across file systems fails).
TEST(WriteFileAtomically, ATargetThatIsALinkStaysALinkAndItsFileGetsTheBytes) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link name in "links/" -> its text
    std::string target;                                      // the link written to
    bool file_exists;
  };

  const Case cases[] = {
      {"absolute link", {{"out.csv", "ABS/real/out.csv"}}, "out.csv", true},
      {"relative link", {{"out.csv", "../real/out.csv"}}, "out.csv", true},
      {"chain of links", {{"out.csv", "hop"}, {"hop", "../real/out.csv"}}, "out.csv", true},
      {"link to a file not there yet", {{"out.csv", "../real/out.csv"}}, "out.csv", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::filesystem::create_directories(dir / "links");
    std::filesystem::create_directories(dir / "real");
    if (c.file_exists) {
      write_file(dir / "real" / "out.csv", OLD_CONTENT);
      ::chmod((dir / "real" / "out.csv").c_str(), 0600);
    }
    for (const auto& [name, text] : c.links) {
      std::string link_text = text;
      // The ABS/ prefix marks a link text that is made absolute under the test directory, whose
      // path is known only at run time.
      if (link_text.starts_with("ABS/")) {
        link_text = (dir.path() / link_text.substr(4)).string();
      }
      std::filesystem::create_symlink(link_text, dir / "links" / name);
    }
    std::vector<std::string> created_in;
    // Records the directory of every file created. A single entry, real, shows the temporary went
    // beside the resolved file and not beside the link.
    FileWriteOps ops{.open = [&](const char* path, int flags, mode_t mode) {
      created_in.push_back(std::filesystem::path(path).parent_path().filename().string());
      return ::open(path, flags, mode);
    }};
    auto written = write_file_atomically(dir / "links" / c.target, "new\n", ops);
    ASSERT_TRUE(written.has_value()) << written.error();
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "links" / c.target));
    EXPECT_EQ(read_file(dir / "real" / "out.csv"), "new\n");
    EXPECT_EQ(created_in, std::vector<std::string>{"real"});
    // The first entry of real/ is out.csv, which together with one creation points to no temporary
    // being left.
    EXPECT_EQ(std::filesystem::directory_iterator(dir / "real")->path().filename(), "out.csv");
    if (c.file_exists) {
      // The 0600 set before the write survives on the resolved file.
      EXPECT_EQ(permissions_of(dir / "real" / "out.csv"), 0600u);
    }
  }
}

TEST(WriteFileAtomically, ALoopOfLinksFailsAndChangesNothing) {
  TempDir dir;
  // a and b point at each other, so resolving either one ends in ELOOP, error 40.
  std::filesystem::create_symlink("b", dir / "a");
  std::filesystem::create_symlink("a", dir / "b");
  auto written = write_file_atomically(dir / "a", "new\n");
  ASSERT_FALSE(written.has_value());
  // Messages take the form "Failed to export file: <system text> (os error <errno>)".
  EXPECT_EQ(written.error(),
            "Failed to export file: Too many levels of symbolic links (os error 40)");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a", "b"}));
}

TEST(WriteFileAtomically, AFailureBehindALinkKeepsTheFileItPointsToWhole) {
  TempDir dir;
  std::filesystem::create_directories(dir / "real");
  write_file(dir / "real" / "out.csv", OLD_CONTENT);
  std::filesystem::create_symlink(dir / "real" / "out.csv", dir / "out.csv");
  // Every fsync fails with EIO, so the write fails after the temporary beside real/out.csv has
  // been filled.
  FileWriteOps ops{.fsync = [](int) {
    errno = EIO;
    return -1;
  }};
  auto written = write_file_atomically(dir / "out.csv", "new\n", ops);
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error(), "Failed to export file: Input/output error (os error 5)");
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "out.csv"));
  EXPECT_EQ(read_file(dir / "real" / "out.csv"), OLD_CONTENT);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"out.csv", "real"}));
  // real/ still holds one entry, so the temporary made beside the file was removed.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "real"),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(WriteFileAtomically, AnEmptyTextMakesAnEmptyFile) {
  TempDir dir;
  ASSERT_TRUE(write_file_atomically(dir / "empty.txt", "").has_value());
  EXPECT_EQ(read_file(dir / "empty.txt"), "");
}

// A failure must leave the directory as it was: the old target whole, no temporary file.
void expect_untouched(const TempDir& dir) {
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.csv"});
  EXPECT_EQ(read_file(dir / "out.csv"), OLD_CONTENT);
}

TEST(WriteFileAtomically, FailuresAnswerTheSystemErrorAndLeaveTheTargetWhole) {
  struct Case {
    const char* name;
    FileWriteOps ops;
    std::string error;
  };

  // Sets errno and returns -1, as a failing system call does.
  const auto fail_with = [](int error_number) {
    errno = error_number;
    return -1;
  };
  // The disk fills after the first piece: the file is half written when the failure comes.
  const auto fills_up = [fail_with](int fd, const void* data, std::size_t size) -> ssize_t {
    // At offset 0 nothing has been written yet, so the first call writes at most 3 bytes. Any
    // later call finds the offset past 0 and fails with ENOSPC, which leaves abc of abcdefghij in
    // the temporary.
    if (::lseek(fd, 0, SEEK_CUR) > 0) {
      return fail_with(ENOSPC);
    }
    return ::write(fd, data, std::min<std::size_t>(size, 3));
  };
  // A write that accepts 0 bytes ends in "failed to write whole buffer" instead of being retried.
  // An open that always fails with EEXIST uses up every temporary name.
  const Case cases[] = {
      {"create denied",
       {.open = [&](const char*, int, mode_t) { return fail_with(EACCES); }},
       "Failed to export file: Permission denied (os error 13)"},
      {"disk full in the middle of the file",
       {.write = fills_up},
       "Failed to export file: No space left on device (os error 28)"},
      {"a write that accepts nothing",
       {.write = [](int, const void*, std::size_t) -> ssize_t { return 0; }},
       "Failed to export file: failed to write whole buffer"},
      {"flush fails",
       {.fsync = [&](int) { return fail_with(EIO); }},
       "Failed to export file: Input/output error (os error 5)"},
      {"rename fails",
       {.rename = [&](const char*, const char*) { return fail_with(EXDEV); }},
       "Failed to export file: Invalid cross-device link (os error 18)"},
      {"every temporary name is taken",
       {.open = [&](const char*, int, mode_t) { return fail_with(EEXIST); }},
       "Failed to export file: could not create temporary file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    write_file(dir / "out.csv", OLD_CONTENT);
    // Equal descriptor counts before and after show that each failure path closes whatever it
    // opened.
    const std::size_t descriptors = testing::open_descriptor_count();
    auto written = write_file_atomically(dir / "out.csv", "abcdefghij", c.ops);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error(), c.error);
    expect_untouched(dir);
    EXPECT_EQ(testing::open_descriptor_count(), descriptors);
  }
}

TEST(WriteFileAtomically, TriesSixteenDifferentTemporaryNamesBesideTheTarget) {
  std::vector<std::string> tried;
  // Every open fails with EEXIST, so all the attempts are used. /nowhere need not exist because no
  // real open is made.
  FileWriteOps ops{.open = [&tried](const char* path, int, mode_t) {
    tried.emplace_back(path);
    errno = EEXIST;
    return -1;
  }};
  ASSERT_FALSE(write_file_atomically("/nowhere/out.csv", "x", ops).has_value());
  ASSERT_EQ(tried.size(), static_cast<std::size_t>(TEMP_FILE_ATTEMPTS));
  for (const std::string& path : tried) {
    EXPECT_TRUE(path.starts_with("/nowhere/.tarnvell-")) << path;
  }
  // Sorting and then std::unique returning end() shows that no two tried names are the same.
  std::sort(tried.begin(), tried.end());
  EXPECT_EQ(std::unique(tried.begin(), tried.end()), tried.end());
}

TEST(WriteFileAtomically, TakesTheNextNameWhenOneIsTaken) {
  TempDir dir;
  int calls = 0;
  FileWriteOps ops{.open = [&calls](const char* path, int flags, mode_t mode) {
    // Only the first name is reported as taken and the second open is real, so calls ends at 2.
    if (++calls == 1) {
      errno = EEXIST;
      return -1;
    }
    return ::open(path, flags, mode);
  }};
  ASSERT_TRUE(write_file_atomically(dir / "out.csv", "ok", ops).has_value());
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.csv"});
}

TEST(WriteFileAtomically, RetriesWritesAndFlushesInterruptedBySignals) {
  TempDir dir;
  int interrupted_writes = 0;
  int interrupted_flushes = 0;
  FileWriteOps ops{
      .write = [&](int fd, const void* data, std::size_t size) -> ssize_t {
        // The first two writes are interrupted, and later writes take at most 2 bytes, so the
        // 11-byte text needs 6 real writes after the two EINTRs. The single interrupted fsync is
        // retried as well.
        if (interrupted_writes++ < 2) {
          errno = EINTR;
          return -1;
        }
        return ::write(fd, data, std::min<std::size_t>(size, 2));
      },
      .fsync =
          [&](int fd) {
            if (interrupted_flushes++ == 0) {
              errno = EINTR;
              return -1;
            }
            return ::fsync(fd);
          },
  };
  ASSERT_TRUE(write_file_atomically(dir / "out.txt", "hello world", ops).has_value());
  EXPECT_EQ(read_file(dir / "out.txt"), "hello world");
}

TEST(WriteFileAtomically, ATargetThatIsADirectoryFailsAndIsKept) {
  TempDir dir;
  // A directory with content sits at the target's name. The write fails with EISDIR and the
  // content inside stays.
  std::filesystem::create_directory(dir / "out.csv");
  write_file(dir / "out.csv" / "inside", "keep");
  auto written = write_file_atomically(dir / "out.csv", "x");
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error(), "Failed to export file: Is a directory (os error 21)");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.csv"});
  EXPECT_EQ(read_file(dir / "out.csv" / "inside"), "keep");
}

TEST(WriteFileAtomically, ADirectoryThatCannotBeCreatedInFailsAndCreatesNothing) {
  // A parent that is a regular file refuses creation even to root.
  TempDir dir;
  write_file(dir / "plain", "file");
  auto written = write_file_atomically(dir / "plain" / "out.csv", "x");
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error(), "Failed to export file: Not a directory (os error 20)");
  // Nothing new appears beside plain.
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"plain"});
}

TEST(WriteFileAtomically, ADirectoryWithoutWritePermissionAnswersTheDenial) {
  if (::geteuid() == 0) {
    GTEST_SKIP() << "root ignores permission bits; the denied create is covered through the "
                    "open seam";
  }
  TempDir dir;
  std::filesystem::create_directory(dir / "locked");
  ::chmod((dir / "locked").c_str(), 0555);
  auto written = write_file_atomically(dir / "locked" / "out.csv", "x");
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error(), "Failed to export file: Permission denied (os error 13)");
  EXPECT_TRUE(std::filesystem::is_empty(dir / "locked"));
}

TEST(WriteFileAtomically, ARealDiskThatFillsUpKeepsTheOldFile) {
  TempDir dir;
  const auto mount_point = dir / "small";
  std::filesystem::create_directory(mount_point);
  // A 64 KiB tmpfs cannot hold the 256 KiB write, so the ENOSPC comes from a real file system.
  if (::mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here; the full disk is covered through the "
                    "write seam";
  }
  const auto target = mount_point / "out.csv";
  write_file(target, OLD_CONTENT);
  auto written = write_file_atomically(target, std::string(256 * 1024, 'x'));
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error(), "Failed to export file: No space left on device (os error 28)");
  EXPECT_EQ(read_file(target), OLD_CONTENT);
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(mount_point)) {
    left.push_back(entry.path().filename().string());
  }
  // Only the old file remains, so the half-written temporary was removed.
  EXPECT_EQ(left, std::vector<std::string>{"out.csv"});
  ::umount(mount_point.c_str());
}

TEST(WriteFileAtomically, ConcurrentExportsToOneDirectoryAllSucceed) {
  TempDir dir;
  std::vector<std::thread> threads;
  std::vector<int> ok(8, 0);
  for (int i = 0; i < 8; ++i) {
    // Eight threads split over two targets by i % 2, four writers each, and each writes 1000
    // copies of its own letter, so a torn result would show mixed letters.
    threads.emplace_back([&, i] {
      const auto target = dir / ("out" + std::to_string(i % 2) + ".txt");
      ok[i] =
          write_file_atomically(target, std::string(1000, static_cast<char>('a' + i))).has_value();
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(ok, std::vector<int>(8, 1));
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"out0.txt", "out1.txt"}));
  // Each target holds one writer's whole content, never a mix.
  for (const char* name : {"out0.txt", "out1.txt"}) {
    const std::string content = read_file(dir / name);
    ASSERT_EQ(content.size(), 1000u);
    // Every byte equal to the first one shows that a single writer's whole content won.
    EXPECT_EQ(content, std::string(1000, content[0]));
  }
}

}  // namespace
}  // namespace tarnvell::core
