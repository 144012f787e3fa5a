/*
 * Saves the file manager settings: it requires a configuration folder, creates the folder and its
 * parents one part at a time with mode 0700, writes the rendered settings through
 * write_file_atomically, and answers the written file's path as a JSON string in page form. Its
 * own failures begin with CANNOT_SAVE. A writer failure is reworded only when it begins with
 * EXPORT_FAILED.
 */
#include "core/commands/file_manager_commands.h"

#include <sys/stat.h>

#include <cerrno>
#include <nlohmann/json.hpp>

#include "tarnvell/os_error.h"
#include "tarnvell/page_path.h"

namespace tarnvell::core {
namespace {

constexpr const char* CANNOT_SAVE = "Cannot save the file manager settings: ";

// Each missing folder from the top down, so that every one made is private, not only the last.
Result<void> make_folders(const std::filesystem::path& folder) {
  std::filesystem::path partial;
  for (const auto& part : folder) {
    partial /= part;
    // EEXIST is not an error, so parts that already exist pass and keep their mode; any other
    // errno stops the walk at that part.
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
      return fail(CANNOT_SAVE + os_error_text(errno));
    }
  }

  struct stat info {};

  // EEXIST also hides a file or other non-folder at the path, so the final stat confirms that the
  // whole path names a directory.
  if (::stat(folder.c_str(), &info) != 0) {
    return fail(CANNOT_SAVE + os_error_text(errno));
  }
  if (!S_ISDIR(info.st_mode)) {
    return fail(CANNOT_SAVE + os_error_text(ENOTDIR));
  }
  return {};
}

}  // namespace

Result<std::string> save_file_manager_settings(const std::optional<std::filesystem::path>& folder,
                                               const FileManagerSettings& settings,
                                               const FileWriteOps& ops) {
  if (!folder) {
    return fail(std::string(CANNOT_SAVE) +
                "neither XDG_CONFIG_HOME nor HOME names a configuration folder");
  }
  if (auto made = make_folders(*folder); !made) {
    return fail(made.error());
  }
  const std::filesystem::path file = *folder / SETTINGS_FILE_NAME;
  if (auto written = write_file_atomically(file, render_file_manager_settings(settings), ops);
      !written) {
    // The writer speaks of an export; this is a setting being kept.
    std::string reason = written.error();
    // Only the prefix is swapped; the writer's own reason after it is kept. Reasons with any other
    // start pass through unchanged.
    if (reason.starts_with(EXPORT_FAILED)) {
      reason = CANNOT_SAVE + reason.substr(EXPORT_FAILED.size());
    }
    return fail(std::move(reason));
  }
  // Dumping through nlohmann::json quotes and escapes the page-form path, so the answer is a JSON
  // string literal, not bare text.
  return nlohmann::json(encode_page_path(file.native())).dump();
}

}  // namespace tarnvell::core
