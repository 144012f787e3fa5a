#include "tarnvell/file_system.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace tarnvell {
namespace {

// What a read grows the buffer by once the file turns out longer than it claimed.
constexpr std::size_t READ_STEP = 65'536;

PathInfo from_error(int error, bool through_link) {
  PathInfo out;
  out.kind = error == ENOENT || error == ENOTDIR ? PathKind::missing : PathKind::unreadable;
  out.error = error;
  out.through_link = through_link;
  return out;
}

PathInfo from_stat(const struct stat& info, bool through_link) {
  PathInfo out;
  out.through_link = through_link;
  out.identity = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
  const mode_t mode = info.st_mode;
  if (S_ISREG(mode)) {
    out.kind = PathKind::regular_file;
    out.size = static_cast<std::uint64_t>(info.st_size);
  } else if (S_ISDIR(mode)) {
    out.kind = PathKind::folder;
  } else if (S_ISLNK(mode)) {
    out.kind = PathKind::link;
  } else {
    out.kind = PathKind::special;
    out.special = S_ISFIFO(mode)   ? SpecialKind::fifo
                  : S_ISSOCK(mode) ? SpecialKind::socket
                  : S_ISCHR(mode)  ? SpecialKind::character_device
                  : S_ISBLK(mode)  ? SpecialKind::block_device
                                   : SpecialKind::other;
  }
  return out;
}

}  // namespace

PathInfo examine_path(const std::string& path, Links links) {
  return examine_at(AT_FDCWD, path.c_str(), links);
}

PathInfo examine_at(int folder_fd, const char* name, Links links) {
  struct stat info {};

  // The link itself first: most entries are none, and for those this one call is the answer.
  if (::fstatat(folder_fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return from_error(errno, false);
  }
  if (!S_ISLNK(info.st_mode) || links == Links::report) {
    return from_stat(info, false);
  }
  if (::fstatat(folder_fd, name, &info, 0) != 0) {
    return from_error(errno, true);
  }
  return from_stat(info, true);
}

PathInfo examine_open(int fd) {
  struct stat info {};

  if (::fstat(fd, &info) != 0) {
    return from_error(errno, false);
  }
  return from_stat(info, false);
}

namespace {

// The file systems through which the kernel answers: their files claim to be regular, yet a read
// may wait for an event for good or take what it gives away (/proc/kmsg, a tracing pipe).
constexpr std::array<decltype(statfs::f_type), 10> KERNEL_FILE_SYSTEMS{
    PROC_SUPER_MAGIC,   SYSFS_MAGIC,         DEBUGFS_MAGIC, TRACEFS_MAGIC,  SECURITYFS_MAGIC,
    CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC, BPF_FS_MAGIC,  PSTOREFS_MAGIC, EFIVARFS_MAGIC};

bool on_kernel_file_system(int fd) {
  struct statfs where {};

  if (::fstatfs(fd, &where) != 0) {
    return false;
  }
  return std::find(KERNEL_FILE_SYSTEMS.begin(), KERNEL_FILE_SYSTEMS.end(), where.f_type) !=
         KERNEL_FILE_SYSTEMS.end();
}

// read_file_start once the file is open; the descriptor stays the caller's.
tl::expected<std::string, int> read_opened_start(int fd, std::size_t limit, WhenLarger larger) {
  const PathInfo opened = examine_open(fd);
  switch (opened.kind) {
    case PathKind::regular_file:
      if (on_kernel_file_system(fd)) {
        return tl::unexpected(EINVAL);
      }
      break;
    case PathKind::missing:
    case PathKind::unreadable:
      return tl::unexpected(opened.error);
    case PathKind::folder:
      return tl::unexpected(EISDIR);
    case PathKind::link:
    case PathKind::special:
      return tl::unexpected(EINVAL);
  }
  if (larger == WhenLarger::refuse && opened.size > limit) {
    return tl::unexpected(EFBIG);
  }
  std::string bytes;
  std::size_t have = 0;
  const auto expected = static_cast<std::size_t>(std::min<std::uint64_t>(opened.size, limit));
  while (have < limit) {
    if (have == bytes.size()) {
      // Room for the size the file claims, and a step more each time it turns out longer.
      bytes.resize(std::min(limit, std::max(expected, have + READ_STEP)));
    }
    const ssize_t got = ::read(fd, bytes.data() + have, bytes.size() - have);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      return tl::unexpected(errno);
    }
    if (got == 0) {
      break;
    }
    have += static_cast<std::size_t>(got);
  }
  bytes.resize(have);
  return bytes;
}

}  // namespace

tl::expected<std::string, int> read_file_start(const std::string& path, std::size_t limit,
                                               WhenLarger larger) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    return tl::unexpected(errno);
  }
  auto start = read_opened_start(fd, limit, larger);
  ::close(fd);
  return start;
}

std::string join_path(std::string_view folder, std::string_view name) {
  std::string out;
  out.reserve(folder.size() + 1 + name.size());
  out += folder;
  if (!folder.empty() && folder.back() != '/') {
    out += '/';
  }
  out += name;
  return out;
}

}  // namespace tarnvell
