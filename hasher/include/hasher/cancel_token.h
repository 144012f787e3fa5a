// CancelToken: the cancel flag of one calculation.
//
// Copies share one atomic flag, so the registry, the command and every engine thread that holds a
// copy see the same value; the flag lives as long as its last holder. It only goes from false to
// true. All members are safe to call from any thread.
#pragma once

#include <atomic>
#include <memory>

namespace tarnvell::hasher {

class CancelToken {
 public:
  CancelToken() : flag_(std::make_shared<std::atomic<bool>>(false)) {}

  // Asks the calculation to stop; it stops at its next check, within one piece per digest.
  void cancel() const noexcept { flag_->store(true, std::memory_order_relaxed); }

  bool is_cancelled() const noexcept { return flag_->load(std::memory_order_relaxed); }

  // Identity, not value: true when both hold the very same flag.
  bool same_flag(const CancelToken& other) const noexcept { return flag_ == other.flag_; }

 private:
  std::shared_ptr<std::atomic<bool>> flag_;
};

}  // namespace tarnvell::hasher
