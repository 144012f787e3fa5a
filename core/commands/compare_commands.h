// The body of compare_paths: what the two paths name decides the comparison (compare.h). Two files
// answer their verdict; two folders, or a folder and a checksum list, send their entries and then
// the verdicts on the result channel, progress on the progress channel, and answer the counts.
//
// Blocks its thread until the run ends: call it on a blocking worker, never on the main loop. The
// registry's token is released on every path. The core keeps nothing of a comparison once its
// messages and answer are out.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/checksums/compare.h"
#include "core/runtime/cancel_registry.h"
#include "core/runtime/release_on_exit.h"
#include "core/shell/command_call.h"
#include "hasher/catalogue.h"
#include "hasher/engine.h"
#include "tarnvell/result.h"

namespace tarnvell::core {

// `left` and `right` are bytes; `algorithm` is what two files or two folders are hashed with (a
// list brings its own), and `digests` which files of two folders are. `progress` and `results` may
// be null: nothing is sent on a missing channel.
Result<std::string> compare_paths(CancelRegistry& registry, const std::string& left,
                                  const std::string& right, hasher::HashAlgorithm algorithm,
                                  FolderDigests digests, std::uint64_t calc_id,
                                  std::shared_ptr<shell::Channel> progress,
                                  std::shared_ptr<shell::Channel> results,
                                  const hasher::EngineSettings& engine = {},
                                  const StillWanted& still_wanted = {});

}  // namespace tarnvell::core
