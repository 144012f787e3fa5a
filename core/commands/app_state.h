// AppState: what the commands share for the life of the process: the cancellation
// registries, the paths waiting to be opened, the worker threads background commands run on, the
// places keys are found, plus the system boundaries the commands reach through (defaults are the
// real system; tests replace them).
//
// Created once by the program before the shell starts and kept alive until it ends; the command
// handler holds a reference to it. The registries and the pool guard themselves; the seams are
// set before the first call and only read afterwards.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "core/commands/opened_paths.h"
#include "core/commands/sandbox.h"
#include "core/export/atomic_write.h"
#include "core/filemanager/settings_file.h"
#include "core/runtime/cancel_registry.h"
#include "core/runtime/worker_pool.h"
#include "core/signatures/signatures.h"
#include "hasher/engine.h"

namespace tarnvell::core {

// At most this many background commands run at once; further calls wait for a free thread.
// Threads start on demand and leave after idling, so the limit costs nothing until it is needed.
// It is this high because a file read may never return (a dead network mount) and holds its
// thread for good, cancelled or not: hundreds of such reads must still leave room for every
// other command, as an asynchronous runtime's blocking pool does. A run over many files, or a
// verification, answers a cancel without such a read and frees its worker; the engine lets the
// read's own thread go (hasher::abandoned_file_threads), outside this pool.
inline constexpr std::size_t BLOCKING_THREADS = 512;

struct AppState {
  FileHashCancelState file_hash_cancel;
  TextHashCancelState text_hash_cancel;
  FilesHashCancelState files_hash_cancel;
  // Paths from the command line or a later launch, until the page takes them.
  OpenedPaths opened_paths;
  VerifyCancelState verify_cancel;
  CompareCancelState compare_cancel;
  SignatureCancelState signature_cancel;

  hasher::EngineSettings engine;
  FileWriteOps export_ops;
  SandboxMarkers sandbox;
  std::filesystem::path help_sandbox_prefix = "/app";
  // Where the file managers' copy of their settings goes; nullopt when the environment names no
  // configuration folder.
  std::optional<std::filesystem::path> file_manager_settings_folder =
      settings_folder([](const char* name) { return std::getenv(name); });
  // Where the signature checks find keys: the user's GnuPG home and Tarnvell's keyring, which the
  // program sets from its data folder; a call turns the system's keyrings on. Empty in tests
  // unless they say.
  KeySources keys;

  // The document the window shows, as the shell last reported it (0 before the first). A call of
  // an earlier document is no longer wanted.
  std::atomic<std::uint64_t> document{0};

  // Where background commands run: the pool below, or a test's own workers.
  Workers* workers = &blocking_pool;
  // Last, so that it goes first: its destructor waits for the commands still running, and they
  // use everything above.
  WorkerPool blocking_pool{BLOCKING_THREADS};
};

}  // namespace tarnvell::core
