// A calculation's stay in its cancel registry: registered by its number, cancelled when its
// document is gone, and its token given back however it ends, an exception included.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "core/runtime/cancel_registry.h"
#include "hasher/cancel_token.h"
#include "tarnvell/result.h"

namespace tarnvell::core {

// Whether the document that asked for a calculation still shows. A calculation its document no
// longer wants is cancelled the moment it registers: a reload that came between the call and the
// registration cannot cancel it through the registry, which did not know it yet.
using StillWanted = std::function<bool()>;

// The answer of a calculation that was cancelled or superseded.
inline std::string cancelled_answer() { return R"({"status":"cancelled"})"; }

class ReleaseOnExit {
 public:
  ReleaseOnExit(CancelRegistry& registry, hasher::CancelToken token)
      : registry_(registry), token_(std::move(token)) {}

  ReleaseOnExit(const ReleaseOnExit&) = delete;
  ReleaseOnExit& operator=(const ReleaseOnExit&) = delete;

  ~ReleaseOnExit() { registry_.release(token_); }

  void cancel_unless(const StillWanted& still_wanted) const {
    if (still_wanted && !still_wanted()) {
      token_.cancel();
    }
  }

  const hasher::CancelToken& token() const { return token_; }

 private:
  CancelRegistry& registry_;
  hasher::CancelToken token_;
};

// Registers `calc_id` and runs `body` with its token, which goes back to the registry however
// the body ends. A number the registry refuses is its error; one a newer calculation has already
// superseded answers cancelled without running the body.
template <class Body>
Result<std::string> run_registered(CancelRegistry& registry, std::uint64_t calc_id,
                                   const StillWanted& still_wanted, Body&& body) {
  auto registered = registry.register_id(calc_id);
  if (!registered) {
    return fail(registered.error());
  }
  if (!*registered) {
    return cancelled_answer();
  }
  const ReleaseOnExit guard(registry, std::move(**registered));
  guard.cancel_unless(still_wanted);
  return std::forward<Body>(body)(guard.token());
}

}  // namespace tarnvell::core
