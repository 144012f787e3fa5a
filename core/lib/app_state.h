// AppState: what the commands share for the life of the process: the two cancellation
// registries, plus the system boundaries the commands reach through (defaults are the real
// system; tests replace them).
//
// Created once by the program before the shell starts and kept alive until it ends; the command
// handler holds a reference to it. The registries guard themselves; the seams are set before
// the first call and only read afterwards.
#pragma once

#include <filesystem>

#include "core/lib/atomic_write.h"
#include "core/lib/cancel_registry.h"
#include "core/lib/sandbox.h"
#include "hasher/engine.h"

namespace tarnvell::core {

struct AppState {
  FileHashCancelState file_hash_cancel;
  TextHashCancelState text_hash_cancel;

  hasher::EngineSettings engine;
  FileWriteOps export_ops;
  SandboxMarkers sandbox;
  std::filesystem::path help_sandbox_prefix = "/app";
};

}  // namespace tarnvell::core
