// CancelRegistry: which calculation of one kind (files or texts) may run, and how a cancel
// reaches it whether it is running, not yet registered, or already overtaken by a newer one.
//
// Threads: every operation takes the registry's one lock for its whole duration and never waits
// on anything else, so it is safe from the main loop and from workers alike. The registry keeps
// its own hold on the active token; the command and the engine hold copies of it.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>

#include "hasher/cancel_token.h"
#include "tarnvell/result.h"

namespace tarnvell::core {

inline constexpr const char* CANCEL_LOCK_ERROR = "Failed to acquire cancellation lock";

class CancelRegistry {
 public:
  // `inside_lock` runs while the lock is held in register and cancel; if it throws, the
  // registry breaks just as it would after any other failure under the lock. Tests use it to
  // reach the broken state; the program leaves it empty.
  explicit CancelRegistry(std::function<void()> inside_lock = {});

  CancelRegistry(const CancelRegistry&) = delete;
  CancelRegistry& operator=(const CancelRegistry&) = delete;

  // A token when the calculation may run; nullopt when it counts as cancelled (cancelled
  // before it began, or not newer than every id accepted so far); or the lock error.
  Result<std::optional<hasher::CancelToken>> register_id(std::uint64_t id);

  // Sets the active token when `id` is its id or absent; remembers an id newer than every
  // accepted one so that its later registration is refused. Never waits for the calculation.
  Result<void> cancel(std::optional<std::uint64_t> id);

  // Drops the registry's hold when `token` is the very active token; otherwise does nothing.
  void release(const hasher::CancelToken& token) noexcept;

  // A consistent copy of the fields, for tests and diagnostics.
  struct Snapshot {
    std::optional<std::uint64_t> active_id;  // present only while a token is active
    bool active_cancelled = false;
    std::uint64_t highest_started_id = 0;
    std::size_t pending_count = 0;
    bool broken = false;

    bool operator==(const Snapshot&) const = default;
  };

  Snapshot snapshot() const;

 private:
  mutable std::mutex mutex_;
  std::function<void()> inside_lock_;
  std::unordered_set<std::uint64_t> pending_ids_;
  std::uint64_t active_id_ = 0;
  std::optional<hasher::CancelToken> active_token_;
  std::uint64_t highest_started_id_ = 0;
  bool broken_ = false;
};

// The managed registries. Distinct types so that a file command can never be handed the
// text registry by mistake; they never affect each other.
class FileHashCancelState : public CancelRegistry {
 public:
  using CancelRegistry::CancelRegistry;
};

class TextHashCancelState : public CancelRegistry {
 public:
  using CancelRegistry::CancelRegistry;
};

// The many-files calculations: a third kind, so a folder run and a single file run on their own.
class FilesHashCancelState : public CancelRegistry {
 public:
  using CancelRegistry::CancelRegistry;
};

// Checking checksum lists: a fourth kind, so a verification and a many-files run never cancel
// each other.
class VerifyCancelState : public CancelRegistry {
 public:
  using CancelRegistry::CancelRegistry;
};

// Checking the signatures beside a chosen file (gpg may read a whole disc image): a fifth kind,
// so that it never cancels the file's own calculation, nor that one it.
class SignatureCancelState : public CancelRegistry {
 public:
  using CancelRegistry::CancelRegistry;
};

}  // namespace tarnvell::core
