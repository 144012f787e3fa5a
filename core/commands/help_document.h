// The help document: where it may be, which copy is taken, and handing it to the system's viewer.
//
// find_help_document and open_help_documentation examine the file system and start a viewer:
// call them on a worker thread. No state is kept between calls.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "core/shell/command_call.h"
#include "tarnvell/result.h"

namespace tarnvell::core {

inline constexpr const char* HELP_NOT_FOUND =
    "Help documentation file (docs/help.pdf) could not be found";

// In order: <resource_dir>/docs/help.pdf (left out when `resource_dir` is empty), then the two
// places inside a Flatpak sandbox under `sandbox_prefix` ("/app").
std::vector<std::filesystem::path> help_document_candidates(
    const std::filesystem::path& resource_dir,
    const std::filesystem::path& sandbox_prefix = "/app");

// The first candidate that is a regular file after following symbolic links; anything that
// cannot be examined is passed over.
std::optional<std::filesystem::path> find_help_document(
    std::span<const std::filesystem::path> candidates);

// Opens the first candidate with the platform's opener: success, or the error text.
Result<void> open_help_documentation(shell::Platform& platform,
                                     std::span<const std::filesystem::path> candidates);

}  // namespace tarnvell::core
