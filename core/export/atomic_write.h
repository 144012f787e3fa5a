// write_file_atomically: replaces a file so that no reader ever sees it half written, through a
// temporary file beside the target and a rename over it. What the user had stays as it was: a
// replaced file keeps its permission bits, and a target that is a symbolic link stays one while
// the file it points to gets the new bytes, atomically, in that file's own directory.
//
// Safe from several threads at once: random temporary names keep writers apart, and exclusive
// creation settles any that still meet. Blocks on the disk; call it on a worker thread.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "tarnvell/result.h"

namespace tarnvell::core {

inline constexpr int TEMP_FILE_ATTEMPTS = 16;

// What every failure of write_file_atomically starts with.
inline constexpr std::string_view EXPORT_FAILED = "Failed to export file: ";

// The system calls at the file boundary, each with its POSIX contract (-1 and errno on failure).
// An empty member means the real call. Tests put failing ones here: a disk that fills mid-file,
// a rename that fails, a denied create.
struct FileWriteOps {
  std::function<int(const char* path, int flags, mode_t mode)> open = {};
  std::function<ssize_t(int fd, const void* data, std::size_t size)> write = {};
  std::function<int(int fd)> fsync = {};
  std::function<int(const char* from, const char* to)> rename = {};
};

// ".tarnvell-" and twelve random letters and digits, in `file`'s directory: short whatever the
// length of `file`'s own name.
std::filesystem::path temporary_path_beside(const std::filesystem::path& file);

// On failure the temporary file is gone and the target (and the file a link points to) is as it
// was; the error reads EXPORT_FAILED and the system's description.
Result<void> write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                   const FileWriteOps& ops = {});

}  // namespace tarnvell::core
