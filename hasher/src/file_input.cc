#include "file_input.h"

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
      break;
    }
    outcome.bytes += static_cast<std::size_t>(n);
  }
  return outcome;
}

std::string read_failure(int error) { return "Failed to read file: " + os_error_text(error); }

}  // namespace tarnvell::hasher::detail
