// The file system as the signature checks meet it: files opened without waiting on a FIFO or a
// device and kept only when regular and small enough, whole small files written through a
// temporary name, and private folders. Blocks on the disk; safe from any thread.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tarnvell/result.h"

namespace tarnvell::core {

// An open descriptor, closed with its holder.
class UniqueFd {
 public:
  UniqueFd() = default;

  explicit UniqueFd(int fd) : fd_(fd) {}

  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}

  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();

  int get() const { return fd_; }

  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

struct OpenedFile {
  UniqueFd fd;  // blocking again once known to be a regular file
  std::uint64_t size = 0;
};

// Fails with the system's words, "Not a regular file" or "Larger than N bytes".
Result<OpenedFile> open_regular(const std::string& path, std::uint64_t limit);

Result<std::string> read_regular(const std::string& path, std::size_t limit);

// Reads what is left of `fd`, at most `limit` bytes.
Result<std::string> read_rest(int fd, std::size_t limit);

// The next at most `most` bytes of `fd`; empty at its end.
Result<std::string> read_piece(int fd, std::size_t most);

// Writes `bytes` to a temporary file beside `path` with `mode`, then renames it over `path`.
Result<void> write_replacing(const std::string& path, std::string_view bytes, mode_t mode);

// Makes `path` (and its missing parents) a folder; a folder made here gets `mode`.
Result<void> make_folder(const std::string& path, mode_t mode);

std::string join_path(const std::string& folder, std::string_view name);

}  // namespace tarnvell::core
