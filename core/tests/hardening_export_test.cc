// An export whose disk fills up in the middle of the file, through the command the page calls:
// the old file must stay whole and no temporary file may remain. Shown on a real 64 KiB tmpfs
// when the process may mount one (root), and at the write boundary otherwise and as well.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/commands/app_state.h"
#include "core/commands/command_table.h"
#include "core/testing/fakes.h"

namespace tarnvell::core {
namespace {

using testing::FakePlatform;
using testing::FakeWorkers;
using testing::read_file;
using testing::rejected;
using testing::TempDir;
using testing::write_file;

constexpr const char* OLD_CONTENT = "SHA-256,previous export\n";
constexpr const char* DISK_FULL = "Failed to export file: No space left on device (os error 28)";

// About 200 KiB of CSV, three times what the small disk holds.
std::string many_results_args() {
  nlohmann::json hashes = nlohmann::json::array();
  for (int i = 0; i < 1500; ++i) {
    hashes.push_back({{"type", "SHA-512"}, {"hash", std::string(128, "0123456789abcdef"[i % 16])}});
  }
  return nlohmann::json{{"format", "csv"}, {"defaultFileName", "out.csv"}, {"hashes", hashes}}
      .dump();
}

std::vector<std::string> entries_of(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// A 64 KiB tmpfs mounted for one test and unmounted at its end.
class SmallDisk {
 public:
  explicit SmallDisk(std::filesystem::path where) : path_(std::move(where)) {
    std::filesystem::create_directory(path_);
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=64k") == 0;
  }

  ~SmallDisk() {
    if (mounted_) {
      ::umount(path_.c_str());
    }
  }

  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  bool mounted_ = false;
};

TEST(HardeningExport, ADiskThatFillsUpMidFileKeepsTheOldExportAndLeavesNoTemporaryFile) {
  TempDir dir;
  SmallDisk disk(dir / "small");
  if (!disk.mounted()) {
    GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno)
                 << "); the write-boundary test covers the full disk";
  }
  const auto target = disk.path() / "out.csv";
  write_file(target, OLD_CONTENT);
  AppState state;
  FakePlatform platform;
  platform.save_answer = target;
  FakeWorkers workers;
  state.workers = &workers;
  const auto handler = make_command_handler(state);

  const auto answer =
      testing::call_command(handler, platform, "export_hashes", many_results_args());

  EXPECT_EQ(answer, rejected(DISK_FULL));
  EXPECT_EQ(read_file(target), OLD_CONTENT);
  EXPECT_EQ(entries_of(disk.path()), std::vector<std::string>{"out.csv"});
}

TEST(HardeningExport, AWriteThatRunsOutOfSpaceAfterSomeBytesKeepsTheOldExport) {
  TempDir dir;
  const auto target = dir / "out.csv";
  write_file(target, OLD_CONTENT);
  AppState state;
  // The disk takes 10 000 bytes in uneven pieces, then refuses more.
  state.export_ops.write = [](int fd, const void* data, std::size_t size) -> ssize_t {
    if (::lseek(fd, 0, SEEK_CUR) >= 10'000) {
      errno = ENOSPC;
      return -1;
    }
    return ::write(fd, data, std::min<std::size_t>(size, 777));
  };
  FakePlatform platform;
  platform.save_answer = target;
  FakeWorkers workers;
  state.workers = &workers;
  const auto handler = make_command_handler(state);

  const auto answer =
      testing::call_command(handler, platform, "export_hashes", many_results_args());

  EXPECT_EQ(answer, rejected(DISK_FULL));
  EXPECT_EQ(read_file(target), OLD_CONTENT);
  EXPECT_EQ(entries_of(dir.path()), std::vector<std::string>{"out.csv"});
}

}  // namespace
}  // namespace tarnvell::core
