// The open file as the file task's modes read it: whole buffers through the reading boundary.
//
// fill() and seek() are used by one thread at a time, the rest from any; the file descriptor stays
// owned by the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "hasher/engine.h"
#include "mapped_region.h"

namespace tarnvell::hasher::detail {

// The largest read: one hand-over per chunk costs the pipeline next to nothing at this size, and a
// chunk still fits the shared cache while every worker reads it.
inline constexpr std::size_t CHUNK_BYTES = 2'097'152;

// ReadOutcome::error of a file that ended before the size it had when it was opened.
inline constexpr int FILE_SHRANK = -1;

struct ReadOutcome {
  std::size_t bytes = 0;
  int error = 0;  // errno of a failed read, FILE_SHRANK, or 0 on success
};

class FileInput {
 public:
  // An empty `read` means ::read. `size` is the file's size when it was opened.
  FileInput(int fd, const ReadFunction& read, std::uint64_t size)
      : fd_(fd), read_(read), size_(size) {}

  // Reads until the buffer is full or end of file, so every chunk but the last is full. An
  // interrupted read is repeated; any other error ends the fill. An end of file before `size`
  // bytes is FILE_SHRANK when the file is now shorter than it was: what was read is a mix of two
  // versions. A file that still claims its size (a pseudo file) simply ends there.
  ReadOutcome fill(std::uint8_t* buffer, std::size_t size) const;

  // The file's size when it was opened.
  std::uint64_t size() const { return size_; }

  // Where the next fill() starts.
  std::uint64_t position() const { return position_; }

  // Moves where the next fill() starts, for a reader that took the bytes before it some other way.
  // Answers 0 or the errno of the seek.
  int seek(std::uint64_t offset) const;

  // The file's bytes [offset, offset + length) mapped, or null when they must be read instead:
  // the file cannot be mapped, or reads go through an injected read function, which a mapping
  // would bypass.
  std::shared_ptr<const MappedRegion> map(std::uint64_t offset, std::size_t length) const;

  // Why bytes of a mapping could not be read: FILE_SHRANK when the file is now shorter than it
  // was, EIO otherwise (the storage failed them), or the errno of fstat.
  int mapping_failure() const;

 private:
  // 0 when the file still has its size, FILE_SHRANK when it has less, or the errno of fstat.
  int shrink_check() const;

  int fd_;
  const ReadFunction& read_;
  std::uint64_t size_;
  // Where reading has got to, like the descriptor's own offset: fill() counts it as it reads,
  // which is no change its callers can see, so it stays const for them.
  mutable std::uint64_t position_ = 0;
};

// "Failed to read file: " and the OS error, or the sentence for a file that shrank.
std::string read_failure(int error);

// Bytes read so far; a file that keeps growing cannot wrap the count.
inline std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

}  // namespace tarnvell::hasher::detail
