// The bodies of calculate_file_hash, calculate_text_hash and the two cancel commands, and the
// JSON answers they give.
//
// The calculate bodies block their thread until the engine answers: call them on a blocking
// worker, never on the main loop. The token is released on every path, an exception included;
// an exception itself is left to the task's top, which turns it into "Hash task failed: ...".
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/runtime/cancel_registry.h"
#include "core/runtime/release_on_exit.h"
#include "core/shell/command_call.h"
#include "hasher/catalogue.h"
#include "hasher/engine.h"
#include "tarnvell/result.h"

namespace tarnvell::core {

// Compact JSON answers, keys in this order.
std::string file_answer(
    const hasher::FileCompleted& done);  // status, hashes, totalBytes, elapsedMs
std::string text_answer(const hasher::TextCompleted& done);  // status, hashes

// `progress` may be null: nothing is sent then. An empty `still_wanted` means always wanted.
Result<std::string> calculate_file_hash(CancelRegistry& registry, const std::string& file_path,
                                        const hasher::HashOptions& options, std::uint64_t calc_id,
                                        std::shared_ptr<shell::Channel> progress,
                                        const hasher::EngineSettings& engine = {},
                                        const StillWanted& still_wanted = {});

Result<std::string> calculate_text_hash(CancelRegistry& registry, std::string_view text,
                                        const hasher::HashOptions& options, std::uint64_t calc_id,
                                        const hasher::EngineSettings& engine = {},
                                        const StillWanted& still_wanted = {});

// Answers "null" or the lock error.
Result<std::string> cancel_hash(CancelRegistry& registry, std::optional<std::uint64_t> calc_id);

}  // namespace tarnvell::core
