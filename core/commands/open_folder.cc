/*
 * Checks that a file's parent exists and is a folder, then passes that folder as UTF-8 text to the
 * platform opener. Each refusal is "Failed to open folder: " followed by an OS error text.
 */
#include "core/commands/open_folder.h"

#include <cerrno>
#include <system_error>

#include "tarnvell/os_error.h"
#include "tarnvell/utf8_text.h"

namespace tarnvell::core {

Result<void> open_containing_folder(shell::Platform& platform, const std::filesystem::path& file) {
  if (!file.is_absolute()) {
    return fail("Not an absolute path: " + to_valid_utf8(file.native()));
  }
  const std::filesystem::path folder = file.parent_path();
  std::error_code error;
  const auto status = std::filesystem::status(folder, error);
  // A missing folder is tested before the error code, so it is always answered with ENOENT,
  // whatever error status reported.
  if (status.type() == std::filesystem::file_type::not_found) {
    return fail("Failed to open folder: " + os_error_text(ENOENT));
  }
  if (error) {
    return fail("Failed to open folder: " + os_error_text(error.value()));
  }
  if (!std::filesystem::is_directory(status)) {
    return fail("Failed to open folder: " + os_error_text(ENOTDIR));
  }
  // The opener takes text; a name that is not valid UTF-8 is shown with replacement characters.
  auto opened = platform.open_path(std::filesystem::path(to_valid_utf8(folder.native())));
  if (!opened) {
    return fail("Failed to open folder: " + opened.error());
  }
  return {};
}

}  // namespace tarnvell::core
