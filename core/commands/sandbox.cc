/*
 * Reports a Flatpak sandbox when FLATPAK_ID is non-empty, read through the injected reader or else
 * getenv, or when stat succeeds on the marker file.
 */
#include "core/commands/sandbox.h"

#include <sys/stat.h>

#include <cstdlib>

namespace tarnvell::core {

bool is_flatpak(const SandboxMarkers& markers) {
  std::optional<std::string> id;
  if (markers.environment) {
    id = markers.environment("FLATPAK_ID");
  } else if (const char* value = std::getenv("FLATPAK_ID")) {
    id = value;
  }
  const bool id_counts = id && !id->empty();

  struct stat info {};

  const bool marker_counts = ::stat(markers.marker_file.c_str(), &info) == 0;
  return id_counts || marker_counts;
}

}  // namespace tarnvell::core
