/*
 * Replaces a file by writing the bytes into a temporary created exclusively beside it, flushing it
 * to disk, closing it and renaming it over the target; any failure removes the temporary. Open,
 * write, fsync and rename go through the FileWriteOps member when it is set and the real call
 * otherwise, while close and unlink are always the real calls. Every error becomes a "Failed to
 * export file: " text.
 */
#include "core/lib/atomic_write.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <string>

#include "tarnvell/os_error.h"
#include "tarnvell/utf8_text.h"

namespace tarnvell::core {
namespace {

constexpr std::string_view EXPORT_FAILED = "Failed to export file: ";

// Shared by every thread of the process; with the pid it gives each attempt a new name.
std::atomic<std::uint64_t> temp_counter{0};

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
    // A write that takes nothing and reports no error would otherwise loop forever.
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

std::filesystem::path temporary_path_for(const std::filesystem::path& target, long pid,
                                         unsigned long long counter) {
  std::filesystem::path directory = target.parent_path();
  if (directory.empty()) {
    directory = ".";
  }
  const std::filesystem::path name = target.filename();
  std::string stem = name.native();
  // A target such as "/tmp/dir/" has an empty filename and falls back to "export", as do "." and
  // ".." and names that are not valid UTF-8.
  if (stem.empty() || name == "." || name == ".." || !is_valid_utf8(stem)) {
    stem = "export";
  }
  // For target "/tmp/out.txt", pid 42 and counter 7 this gives "/tmp/.out.txt.tmp.42.7"; a bare
  // "out.txt" gives "./.out.txt.tmp.42.7".
  return directory / ("." + stem + ".tmp." + std::to_string(pid) + "." + std::to_string(counter));
}

Result<void> write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                   const FileWriteOps& ops) {
  const long pid = static_cast<long>(::getpid());
  std::filesystem::path temporary;
  int fd = -1;
  // Only EEXIST, a name already taken, moves on to the next counter; after TEMP_FILE_ATTEMPTS
  // taken names the export gives up.
  for (int attempt = 0; attempt < TEMP_FILE_ATTEMPTS && fd < 0; ++attempt) {
    temporary = temporary_path_for(target, pid, temp_counter.fetch_add(1));
    fd = do_open(ops, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) {
      // No file was created yet, so there is nothing to remove.
      return os_failure(errno);
    }
  }
  if (fd < 0) {
    return export_failure("could not create temporary file");
  }

  Result<void> outcome = fill_and_close(ops, fd, bytes);
  if (outcome && do_rename(ops, temporary.c_str(), target.c_str()) != 0) {
    outcome = os_failure(errno);
  }
  // Reached after a failed write, flush, close or rename; the descriptor is already closed, so
  // only the name is left to remove.
  if (!outcome) {
    ::unlink(temporary.c_str());
  }
  return outcome;
}

}  // namespace tarnvell::core
