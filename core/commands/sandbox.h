// is_flatpak: whether the process runs inside a Flatpak sandbox. Both markers are examined on
// every call, so a change between calls shows at once. Safe from any thread.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tarnvell::core {

struct SandboxMarkers {
  // Reads an environment variable as raw bytes; empty means getenv.
  std::function<std::optional<std::string>(const char* name)> environment;
  std::filesystem::path marker_file = "/.flatpak-info";
};

// True when "FLATPAK_ID" is set and not empty, or the marker file can be examined (any kind of
// entry, links followed).
bool is_flatpak(const SandboxMarkers& markers = {});

}  // namespace tarnvell::core
