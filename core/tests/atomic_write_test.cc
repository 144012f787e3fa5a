#include "core/lib/atomic_write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "fakes.h"

namespace tarnvell::core {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

const std::string OLD_CONTENT = "old,content\n";

TEST(TemporaryPath, IsAHiddenSiblingNamedAfterTheTarget) {
  EXPECT_EQ(temporary_path_for("/home/user/Tarnvell-Export-2026-03-07.csv", 4242, 0),
            "/home/user/.Tarnvell-Export-2026-03-07.csv.tmp.4242.0");
  EXPECT_EQ(temporary_path_for("out.txt", 7, 12), "./.out.txt.tmp.7.12");
  EXPECT_EQ(temporary_path_for("/tmp/bad\xFF.csv", 1, 2), "/tmp/.export.tmp.1.2");
  EXPECT_EQ(temporary_path_for("/tmp/..", 1, 3), "/tmp/.export.tmp.1.3");
}

TEST(WriteFileAtomically, WritesExactlyTheBytesAndLeavesNoTemporaryFile) {
  TempDir dir;
  const std::string bytes("a\0b\r\n\xFF", 6);
  ASSERT_TRUE(write_file_atomically(dir / "out.csv", bytes).has_value());
  EXPECT_EQ(read_file(dir / "out.csv"), bytes);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.csv"});
}

TEST(WriteFileAtomically, ReplacesAnExistingFileWithNewPermissions) {
  TempDir dir;
  write_file(dir / "out.csv", OLD_CONTENT);
  ::chmod((dir / "out.csv").c_str(), 0600);
  const mode_t mask = ::umask(022);
  ASSERT_TRUE(write_file_atomically(dir / "out.csv", "new\n").has_value());
  ::umask(mask);
  EXPECT_EQ(read_file(dir / "out.csv"), "new\n");

  struct stat info {};

  ASSERT_EQ(::stat((dir / "out.csv").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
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

  const auto fail_with = [](int error_number) {
    errno = error_number;
    return -1;
  };
  // The disk fills after the first piece: the file is half written when the failure comes.
  const auto fills_up = [fail_with](int fd, const void* data, std::size_t size) -> ssize_t {
    if (::lseek(fd, 0, SEEK_CUR) > 0) {
      return fail_with(ENOSPC);
    }
    return ::write(fd, data, std::min<std::size_t>(size, 3));
  };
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
    const std::size_t descriptors = testing::open_descriptor_count();
    auto written = write_file_atomically(dir / "out.csv", "abcdefghij", c.ops);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error(), c.error);
    expect_untouched(dir);
    EXPECT_EQ(testing::open_descriptor_count(), descriptors);
  }
}

TEST(WriteFileAtomically, TriesSixteenTemporaryNamesWithGrowingCounters) {
  std::vector<std::string> tried;
  FileWriteOps ops{.open = [&tried](const char* path, int, mode_t) {
    tried.emplace_back(path);
    errno = EEXIST;
    return -1;
  }};
  ASSERT_FALSE(write_file_atomically("/nowhere/out.csv", "x", ops).has_value());
  ASSERT_EQ(tried.size(), static_cast<std::size_t>(TEMP_FILE_ATTEMPTS));
  const std::string prefix = "/nowhere/.out.csv.tmp." + std::to_string(::getpid()) + ".";
  for (std::size_t i = 0; i < tried.size(); ++i) {
    ASSERT_TRUE(tried[i].starts_with(prefix)) << tried[i];
    if (i > 0) {
      EXPECT_EQ(std::stoull(tried[i].substr(prefix.size())),
                std::stoull(tried[i - 1].substr(prefix.size())) + 1);
    }
  }
}

TEST(WriteFileAtomically, TakesTheNextNameWhenOneIsTaken) {
  TempDir dir;
  int calls = 0;
  FileWriteOps ops{.open = [&calls](const char* path, int flags, mode_t mode) {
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
  EXPECT_EQ(left, std::vector<std::string>{"out.csv"});
  ::umount(mount_point.c_str());
}

TEST(WriteFileAtomically, ConcurrentExportsToOneDirectoryAllSucceed) {
  TempDir dir;
  std::vector<std::thread> threads;
  std::vector<int> ok(8, 0);
  for (int i = 0; i < 8; ++i) {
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
    EXPECT_EQ(content, std::string(1000, content[0]));
  }
}

}  // namespace
}  // namespace tarnvell::core
