// The bodies of the verification commands: verify_checksum_list (check who signed a list, read it,
// send its entries, check every one, stream the verdicts and progress, answer the counts), and
// whether a file reads as a list by its name and content (the "checksumList" kind of path_kinds.h).
//
// All block their thread: call them on a blocking worker, never on the main loop. The registry's
// token is released on every path.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/runtime/cancel_registry.h"
#include "core/runtime/release_on_exit.h"
#include "core/shell/command_call.h"
#include "core/signatures/signatures.h"
#include "hasher/engine.h"
#include "tarnvell/result.h"

namespace tarnvell::core {

// The first bytes of a file read to tell whether it is a checksum list.
inline constexpr std::size_t LIST_SNIFF_BYTES = 65'536;

// `list_path` is bytes. `progress` and `results` may be null: nothing is sent on a missing channel.
// The list's signatures are checked first, against `keys`, and sent before its entries; when the
// list itself is signed inside (clear-signed, or a signify file that embeds it), only its signed
// text is read as the list.
Result<std::string> verify_checksum_list(CancelRegistry& registry, const std::string& list_path,
                                         std::uint64_t calc_id,
                                         std::shared_ptr<shell::Channel> progress,
                                         std::shared_ptr<shell::Channel> results,
                                         const hasher::EngineSettings& engine = {},
                                         const StillWanted& still_wanted = {},
                                         const KeySources& keys = {});

// true when the file's name is a list's and its first bytes read as one.
bool is_checksum_list_file(const std::string& path);

}  // namespace tarnvell::core
