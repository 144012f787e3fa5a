// The file task's progress messages: the first, the throttled running ones and the final one.
//
// Only the task's own thread uses a reporter; it calls the callback in order and swallows what the
// callback throws, because a failed send must not stop the hashing.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "hasher/engine.h"

namespace tarnvell::hasher::detail {

// Often enough for a smooth bar, rarely enough that messages cost the page nothing.
inline constexpr auto PROGRESS_INTERVAL = std::chrono::nanoseconds(50'000'000);
// 100 percent is the final message's alone: a running message never claims to be done.
inline constexpr double RUNNING_PERCENT_CAP = 99.9;

class ProgressReporter {
 public:
  using Clock = std::chrono::steady_clock;

  // `size` is the file's size when it was opened; a file may grow while it is read.
  ProgressReporter(const ProgressCallback& callback, std::uint64_t size)
      : callback_(callback), size_(size), last_(Clock::now()) {}

  void restart_clock() { last_ = Clock::now(); }

  bool interval_passed() const { return Clock::now() - last_ >= PROGRESS_INTERVAL; }

  void first() { send({0, size_, size_ == 0 ? 100.0 : 0.0}); }

  // `read` bytes read so far, of which every digest has consumed `processed`.
  void running(std::uint64_t read, std::uint64_t processed) {
    const std::uint64_t total = std::max({size_, read, processed});
    const double percent =
        total == 0 ? 0.0
                   : std::min(100.0 * static_cast<double>(processed) / static_cast<double>(total),
                              RUNNING_PERCENT_CAP);
    send({processed, total, percent});
    last_ = Clock::now();
    last_processed_ = processed;
  }

  std::uint64_t last_processed() const { return last_processed_; }

  void final(std::uint64_t read) { send({read, read, 100.0}); }

 private:
  void send(const HashProgress& message) {
    if (!callback_) {
      return;
    }
    try {
      callback_(message);
    } catch (...) {
    }
  }

  const ProgressCallback& callback_;
  std::uint64_t size_;
  Clock::time_point last_;
  std::uint64_t last_processed_ = 0;
};

}  // namespace tarnvell::hasher::detail
