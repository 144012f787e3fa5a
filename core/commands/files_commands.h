// The body of calculate_files_hash: list the chosen files and folders, send the listing, hash every
// listed file with the selected algorithms, stream finished rows and progress, answer the counts.
//
// Blocks its thread until the run ends: call it on a blocking worker, never on the main loop. The
// registry's token is released on every path. Results live only in the messages sent: the core
// keeps none once they are out.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "core/runtime/cancel_registry.h"
#include "core/runtime/release_on_exit.h"
#include "core/shell/command_call.h"
#include "hasher/catalogue.h"
#include "hasher/engine.h"
#include "tarnvell/result.h"

namespace tarnvell::core {

// `paths` are bytes. `progress` and `results` may be null: nothing is sent on a missing channel.
Result<std::string> calculate_files_hash(CancelRegistry& registry,
                                         std::span<const std::string> paths,
                                         const hasher::HashOptions& options, std::uint64_t calc_id,
                                         std::shared_ptr<shell::Channel> progress,
                                         std::shared_ptr<shell::Channel> results,
                                         const hasher::EngineSettings& engine = {},
                                         const StillWanted& still_wanted = {});

}  // namespace tarnvell::core
