// Gives a registry's token back however a calculation ends, an exception included.
#pragma once

#include <utility>

#include "core/lib/cancel_registry.h"
#include "hasher/cancel_token.h"

namespace tarnvell::core {

class ReleaseOnExit {
 public:
  ReleaseOnExit(CancelRegistry& registry, hasher::CancelToken token)
      : registry_(registry), token_(std::move(token)) {}

  ReleaseOnExit(const ReleaseOnExit&) = delete;
  ReleaseOnExit& operator=(const ReleaseOnExit&) = delete;

  ~ReleaseOnExit() { registry_.release(token_); }

  const hasher::CancelToken& token() const { return token_; }

 private:
  CancelRegistry& registry_;
  hasher::CancelToken token_;
};

}  // namespace tarnvell::core
