// Gives a registry's token back however a calculation ends, an exception included.
#pragma once

#include <functional>
#include <utility>

#include "core/lib/cancel_registry.h"
#include "hasher/cancel_token.h"

namespace tarnvell::core {

// Whether the document that asked for a calculation still shows. A calculation its document no
// longer wants is cancelled the moment it registers: a reload that came between the call and the
// registration cannot cancel it through the registry, which did not know it yet.
using StillWanted = std::function<bool()>;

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

}  // namespace tarnvell::core
