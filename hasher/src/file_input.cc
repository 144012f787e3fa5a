/*
 * Implements the open file's reads: fill() loops over the injected read function or ::read and
 * counts its own position, asking fstat at an early end whether the file shrank. map() declines
 * whenever reads are injected. Failures become FILE_SHRANK or an errno, which read_failure() turns
 * into text.
 */
#include "file_input.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "tarnvell/os_error.h"

namespace tarnvell::hasher::detail {

ReadOutcome FileInput::fill(std::uint8_t* buffer, std::size_t size) const {
  ReadOutcome outcome;
  while (outcome.bytes < size) {
    const ssize_t n = read_ ? read_(fd_, buffer + outcome.bytes, size - outcome.bytes)
                            : ::read(fd_, buffer + outcome.bytes, size - outcome.bytes);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      outcome.error = errno;
      return outcome;
    }
    if (n == 0) {
      // Only an end before the opened size costs an fstat; a file read to or past its size just
      // stops.
      if (position_ < size_) {
        outcome.error = shrink_check();
      }
      break;
    }
    outcome.bytes += static_cast<std::size_t>(n);
    position_ = saturating_add(position_, static_cast<std::uint64_t>(n));
  }
  return outcome;
}

int FileInput::seek(std::uint64_t offset) const {
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
    return errno;
  }
  // Set only after lseek succeeds, so a failed seek leaves position_ matching the descriptor's
  // offset.
  position_ = offset;
  return 0;
}

std::shared_ptr<const MappedRegion> FileInput::map(std::uint64_t offset, std::size_t length) const {
  if (read_) {
    return nullptr;
  }
  return MappedRegion::map(fd_, offset, length);
}

int FileInput::mapping_failure() const {
  const int shrink = shrink_check();
  return shrink != 0 ? shrink : EIO;
}

int FileInput::shrink_check() const {
  struct stat now {};

  if (::fstat(fd_, &now) != 0) {
    return errno;
  }
  // A file that grew since opening answers 0 here, like one unchanged.
  return static_cast<std::uint64_t>(now.st_size) < size_ ? FILE_SHRANK : 0;
}

std::string read_failure(int error) {
  if (error == FILE_SHRANK) {
    return "Failed to read file: the file changed while it was read (it became shorter)";
  }
  return "Failed to read file: " + os_error_text(error);
}

}  // namespace tarnvell::hasher::detail
