/*
 * Builds the list of places the help PDF may be, takes the first one that is a regular file, and
 * hands it to the platform opener as UTF-8 text. A missing document answers HELP_NOT_FOUND, and an
 * opener failure answers the opener's own text with a prefix.
 */
#include "core/commands/help_document.h"

#include <string>
#include <system_error>

#include "tarnvell/utf8_text.h"

namespace tarnvell::core {

std::vector<std::filesystem::path> help_document_candidates(
    const std::filesystem::path& resource_dir, const std::filesystem::path& sandbox_prefix) {
  std::vector<std::filesystem::path> candidates;
  // Without this check an empty resource_dir would add the relative "docs/help.pdf", which would
  // be looked up against the working directory.
  if (!resource_dir.empty()) {
    candidates.push_back(resource_dir / "docs" / "help.pdf");
  }
  candidates.push_back(sandbox_prefix / "lib" / "Tarnvell" / "docs" / "help.pdf");
  candidates.push_back(sandbox_prefix / "share" / "tarnvell" / "docs" / "help.pdf");
  return candidates;
}

std::optional<std::filesystem::path> find_help_document(
    std::span<const std::filesystem::path> candidates) {
  for (const auto& candidate : candidates) {
    // The error code keeps is_regular_file from throwing: a candidate that cannot be examined
    // reads as false, and the loop moves on.
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate, error)) {
      return candidate;
    }
  }
  return std::nullopt;
}

Result<void> open_help_documentation(shell::Platform& platform,
                                     std::span<const std::filesystem::path> candidates) {
  const auto document = find_help_document(candidates);
  if (!document) {
    return fail(HELP_NOT_FOUND);
  }
  // The opener takes text; a path that is not valid UTF-8 is shown with replacement characters.
  const std::filesystem::path as_text(to_valid_utf8(document->native()));
  auto opened = platform.open_path(as_text);
  if (!opened) {
    return fail("Failed to open help documentation: " + opened.error());
  }
  return {};
}

}  // namespace tarnvell::core
