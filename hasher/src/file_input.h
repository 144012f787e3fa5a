// The open file as the file task's modes read it: whole buffers through the reading boundary.
//
// Used by the task's own thread only; the file descriptor stays owned by the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "hasher/engine.h"

namespace tarnvell::hasher::detail {

// The largest read: one hand-over per chunk costs the pipeline next to nothing at this size, and a
// chunk still fits the shared cache while every worker reads it.
inline constexpr std::size_t CHUNK_BYTES = 2'097'152;

struct ReadOutcome {
  std::size_t bytes = 0;
  int error = 0;  // errno of a failed read, 0 on success
};

class FileInput {
 public:
  // An empty `read` means ::read.
  FileInput(int fd, const ReadFunction& read) : fd_(fd), read_(read) {}

  // Reads until the buffer is full or end of file, so every chunk but the last is full. An
  // interrupted read is repeated; any other error ends the fill.
  ReadOutcome fill(std::uint8_t* buffer, std::size_t size) const;

 private:
  int fd_;
  const ReadFunction& read_;
};

// "Failed to read file: " and the OS error.
std::string read_failure(int error);

// Bytes read so far; a file that keeps growing cannot wrap the count.
inline std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

}  // namespace tarnvell::hasher::detail
