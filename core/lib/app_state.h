// AppState: what the commands share for the life of the process: the cancellation
// registries, the worker threads background commands run on, plus the system boundaries the
// commands reach through (defaults are the real system; tests replace them).
//
// Created once by the program before the shell starts and kept alive until it ends; the command
// handler holds a reference to it. The registries and the pool guard themselves; the seams are
// set before the first call and only read afterwards.
#pragma once

#include <cstddef>
#include <filesystem>

#include "core/lib/atomic_write.h"
#include "core/lib/cancel_registry.h"
#include "core/lib/sandbox.h"
#include "core/lib/worker_pool.h"
#include "hasher/engine.h"

namespace tarnvell::core {

// At most this many background commands run at once; further calls wait for a free thread.
inline constexpr std::size_t BLOCKING_THREADS = 32;

struct AppState {
  FileHashCancelState file_hash_cancel;
  TextHashCancelState text_hash_cancel;
  FilesHashCancelState files_hash_cancel;
  VerifyCancelState verify_cancel;

  hasher::EngineSettings engine;
  FileWriteOps export_ops;
  SandboxMarkers sandbox;
  std::filesystem::path help_sandbox_prefix = "/app";

  // Where background commands run: the pool below, or a test's own workers.
  Workers* workers = &blocking_pool;
  // Last, so that it goes first: its destructor waits for the commands still running, and they
  // use everything above.
  WorkerPool blocking_pool{BLOCKING_THREADS};
};

}  // namespace tarnvell::core
