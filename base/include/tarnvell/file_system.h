// The file-system questions every layer asks, each answered in one place: what a path names, the
// first bytes of a regular file, and the path of a name inside a folder. Standard library and
// POSIX only; every call works on the calling thread and is safe from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tl/expected.hpp>

namespace tarnvell {

// What a path names. Only ENOENT and ENOTDIR (nothing there, or a file where a folder should be)
// make it missing; every other failure, a lack of permission above all, makes it unreadable: the
// path may well name something the user cannot see.
enum class PathKind : std::uint8_t { regular_file, folder, link, special, missing, unreadable };

// Which special file a path names (PathKind::special).
enum class SpecialKind : std::uint8_t {
  none,
  fifo,
  socket,
  character_device,
  block_device,
  other,  // any other type the system reports
};

// Which file a path named when it was examined (its device and inode). A path opened later that
// gives another file is no longer the one examined: it was replaced, or a folder on its way was
// swapped for a link.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;

  bool operator==(const FileIdentity&) const = default;
};

struct PathInfo {
  PathKind kind = PathKind::missing;
  SpecialKind special = SpecialKind::none;
  bool through_link = false;  // the path is a symbolic link, followed to what it names
  std::uint64_t size = 0;     // a regular file's
  int error = 0;              // missing and unreadable: the errno, for os_error_text
  FileIdentity identity;      // of whatever was examined; zero when missing or unreadable

  bool operator==(const PathInfo&) const = default;
};

// Whether a symbolic link is followed to what it names or reported as PathKind::link.
enum class Links : std::uint8_t { follow, report };

// `path` is bytes; a relative path starts at the working folder.
PathInfo examine_path(const std::string& path, Links links = Links::follow);

// The same for `name` inside the open folder `folder_fd`, for a walk that holds its folders open
// so that an entry is examined where it was found.
PathInfo examine_at(int folder_fd, const char* name, Links links = Links::follow);

// The same for an open descriptor: what was opened, whatever the path names by now.
PathInfo examine_open(int fd);

// Whether read_file_start reads the beginning of a file larger than its limit, or refuses it.
enum class WhenLarger : std::uint8_t { read_start, refuse };

// At most `limit` bytes from the start of the regular file at `path`, or the errno why not. The
// file is opened without blocking (a named pipe put in its place cannot hang the caller) and the
// opened descriptor is checked before the first read: a folder fails with EISDIR, any other file
// that is not regular with EINVAL, and so does a file of the kernel's (under /proc, /sys and their
// kin), which only claims to be regular; a file larger than `limit` fails with EFBIG when
// WhenLarger::refuse says so.
tl::expected<std::string, int> read_file_start(const std::string& path, std::size_t limit,
                                               WhenLarger larger = WhenLarger::read_start);

// `name` inside `folder`: "/" and "a" make "/a", "/x" and "a/b" make "/x/a/b".
std::string join_path(std::string_view folder, std::string_view name);

}  // namespace tarnvell
