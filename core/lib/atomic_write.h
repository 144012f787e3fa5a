// write_file_atomically: replaces a file so that no reader ever sees it half written, through a
// temporary file beside the target and a rename over it.
//
// Safe from several threads at once: a process-wide counter and the process id keep temporary
// names apart, and exclusive creation settles any that still meet. Blocks on the disk; call it on
// a worker thread.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string_view>

#include "tarnvell/result.h"

namespace tarnvell::core {

inline constexpr int TEMP_FILE_ATTEMPTS = 16;

// The system calls at the file boundary, each with its POSIX contract (-1 and errno on failure).
// An empty member means the real call. Tests put failing ones here: a disk that fills mid-file,
// a rename that fails, a denied create.
struct FileWriteOps {
  std::function<int(const char* path, int flags, mode_t mode)> open = {};
  std::function<ssize_t(int fd, const void* data, std::size_t size)> write = {};
  std::function<int(int fd)> fsync = {};
  std::function<int(const char* from, const char* to)> rename = {};
};

// ".<stem>.tmp.<pid>.<counter>" in the target's directory; the stem is "export" when the target
// has no usable final component.
std::filesystem::path temporary_path_for(const std::filesystem::path& target, long pid,
                                         unsigned long long counter);

// On failure the temporary file is gone and the target is as it was; the error reads
// "Failed to export file: <system description>".
Result<void> write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                   const FileWriteOps& ops = {});

}  // namespace tarnvell::core
