/*
 * Keeps the registry's rules under one mutex. An id runs only if it is newer than every id started
 * so far and was not cancelled before it registered, and a newer registration cancels the active
 * token. An exception under the lock sets broken_; after that, register and cancel fail with the
 * lock error and release does nothing.
 */
#include "core/runtime/cancel_registry.h"

#include <exception>
#include <utility>

namespace tarnvell::core {

CancelRegistry::CancelRegistry(std::function<void()> inside_lock)
    : inside_lock_(std::move(inside_lock)) {}

Result<std::optional<hasher::CancelToken>> CancelRegistry::register_id(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  if (broken_) {
    return fail(CANCEL_LOCK_ERROR);
  }
  try {
    if (inside_lock_) {
      inside_lock_();
    }
    if (pending_ids_.erase(id) > 0) {
      return std::optional<hasher::CancelToken>();
    }
    // With the highest id starting at 0, id 0 is never accepted; after 5 has started, 4 and 5 are
    // refused.
    if (id <= highest_started_id_) {
      return std::optional<hasher::CancelToken>();
    }
    // Allocate before changing anything, so a failed allocation leaves the fields whole.
    hasher::CancelToken token;
    highest_started_id_ = id;
    // Pending ids at or below the new one can no longer register; with pending {6, 9}, registering
    // 7 leaves {9}.
    std::erase_if(pending_ids_, [id](std::uint64_t pending) { return pending <= id; });
    if (active_token_) {
      active_token_->cancel();
    }
    active_token_ = token;
    active_id_ = id;
    return std::optional<hasher::CancelToken>(std::move(token));
  } catch (...) {
    broken_ = true;
    return fail(CANCEL_LOCK_ERROR);
  }
}

Result<void> CancelRegistry::cancel(std::optional<std::uint64_t> id) {
  std::lock_guard lock(mutex_);
  if (broken_) {
    return fail(CANCEL_LOCK_ERROR);
  }
  try {
    if (inside_lock_) {
      inside_lock_();
    }
    if (!id) {
      if (active_token_) {
        active_token_->cancel();
      }
    } else if (active_token_ && active_id_ == *id) {
      active_token_->cancel();
    } else if (*id > highest_started_id_) {
      pending_ids_.insert(*id);
    }
    return {};
  } catch (...) {
    broken_ = true;
    return fail(CANCEL_LOCK_ERROR);
  }
}

void CancelRegistry::release(const hasher::CancelToken& token) noexcept {
  std::lock_guard lock(mutex_);
  // Compared by shared flag, so the token of an overtaken calculation leaves the newer active one
  // in place.
  if (!broken_ && active_token_ && active_token_->same_flag(token)) {
    active_token_.reset();
  }
}

CancelRegistry::Snapshot CancelRegistry::snapshot() const {
  std::lock_guard lock(mutex_);
  Snapshot result;
  if (active_token_) {
    result.active_id = active_id_;
    result.active_cancelled = active_token_->is_cancelled();
  }
  result.highest_started_id = highest_started_id_;
  result.pending_count = pending_ids_.size();
  result.broken = broken_;
  return result;
}

}  // namespace tarnvell::core
