#include "core/export/atomic_write.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>
#include <vector>

#include "tarnvell/os_error.h"

namespace tarnvell::core {
namespace {

// Temporary names are this prefix and random letters: short whatever the target's name (a name
// may take all 255 bytes a file system allows), and hidden while they exist.
constexpr std::string_view TEMP_PREFIX = ".tarnvell-";
constexpr int TEMP_RANDOM_LETTERS = 12;

// The system's own limit on links followed in one path (ELOOP beyond it).
constexpr int SYMLINK_HOPS = 40;

Failure export_failure(std::string_view cause) {
  std::string text(EXPORT_FAILED);
  text.append(cause);
  return fail(std::move(text));
}

Failure os_failure(int error_number) { return export_failure(os_error_text(error_number)); }

int do_open(const FileWriteOps& ops, const char* path, int flags, mode_t mode) {
  return ops.open ? ops.open(path, flags, mode) : ::open(path, flags, mode);
}

ssize_t do_write(const FileWriteOps& ops, int fd, const void* data, std::size_t size) {
  return ops.write ? ops.write(fd, data, size) : ::write(fd, data, size);
}

int do_fsync(const FileWriteOps& ops, int fd) { return ops.fsync ? ops.fsync(fd) : ::fsync(fd); }

int do_rename(const FileWriteOps& ops, const char* from, const char* to) {
  return ops.rename ? ops.rename(from, to) : ::rename(from, to);
}

// The text of the link at `path`, or nullopt when it cannot be read.
std::optional<std::string> read_link(const std::filesystem::path& path) {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (length < 0) {
      return std::nullopt;
    }
    if (static_cast<std::size_t>(length) < buffer.size()) {
      return std::string(buffer.data(), static_cast<std::size_t>(length));
    }
    buffer.resize(buffer.size() * 2);
  }
}

// The file a write to `target` replaces: `target` itself, or the file its chain of symbolic links
// ends at (which may not exist yet), so that the links stay links. A path that cannot be looked at
// is left for creating the temporary file to report.
Result<std::filesystem::path> final_target(std::filesystem::path target) {
  for (int hop = 0; hop < SYMLINK_HOPS; ++hop) {
    struct stat info {};

    if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      return target;
    }
    const auto link = read_link(target);
    if (!link) {
      return os_failure(errno);
    }
    const std::filesystem::path next(*link);
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  return os_failure(ELOOP);
}

// The permission bits of the regular file at `path`, which the new file takes over; nullopt when
// there is none. Set-id bits are not passed on to a file the program wrote.
std::optional<mode_t> existing_permissions(const std::filesystem::path& path) {
  struct stat info {};

  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return std::nullopt;
  }
  return info.st_mode & 0777;
}

// Writes, flushes and closes; the descriptor is closed on every path.
Result<void> fill_and_close(const FileWriteOps& ops, int fd, std::string_view bytes) {
  Result<void> outcome;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = do_write(ops, fd, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      outcome = os_failure(errno);
      break;
    }
    if (written == 0) {
      outcome = export_failure("failed to write whole buffer");
      break;
    }
    done += static_cast<std::size_t>(written);
  }
  if (outcome) {
    while (do_fsync(ops, fd) != 0) {
      if (errno != EINTR) {
        outcome = os_failure(errno);
        break;
      }
    }
  }
  // Some file systems report a lost write only at close; the rename must not publish it then.
  if (::close(fd) != 0 && outcome && errno != EINTR) {
    outcome = os_failure(errno);
  }
  return outcome;
}

}  // namespace

std::filesystem::path temporary_path_beside(const std::filesystem::path& file) {
  static constexpr std::string_view LETTERS = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::filesystem::path directory = file.parent_path();
  if (directory.empty()) {
    directory = ".";
  }
  std::random_device random;
  std::string name(TEMP_PREFIX);
  for (int i = 0; i < TEMP_RANDOM_LETTERS; ++i) {
    name.push_back(LETTERS[random() % LETTERS.size()]);
  }
  return directory / name;
}

Result<void> write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                   const FileWriteOps& ops) {
  auto destination = final_target(target);
  if (!destination) {
    return fail(destination.error());
  }
  const std::optional<mode_t> keep_mode = existing_permissions(*destination);

  std::filesystem::path temporary;
  int fd = -1;
  for (int attempt = 0; attempt < TEMP_FILE_ATTEMPTS && fd < 0; ++attempt) {
    temporary = temporary_path_beside(*destination);
    fd = do_open(ops, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                 keep_mode.value_or(0666));
    if (fd < 0 && errno != EEXIST) {
      return os_failure(errno);
    }
  }
  if (fd < 0) {
    return export_failure("could not create temporary file");
  }
  // The creation mask may have taken bits the old file had. A file system that keeps no modes
  // refuses this, and the file gets what that file system gives every file.
  if (keep_mode) {
    (void)::fchmod(fd, *keep_mode);
  }

  Result<void> outcome = fill_and_close(ops, fd, bytes);
  if (outcome && do_rename(ops, temporary.c_str(), destination->c_str()) != 0) {
    outcome = os_failure(errno);
  }
  if (!outcome) {
    ::unlink(temporary.c_str());
  }
  return outcome;
}

}  // namespace tarnvell::core
