// save_file_manager_settings: writes the file managers' copy of the Settings page's File manager
// group (core/filemanager/settings_file.h) into the user's configuration folder, where the
// extensions read it. Blocks on the disk: a background command.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/export/atomic_write.h"
#include "core/filemanager/settings_file.h"
#include "tarnvell/result.h"

namespace tarnvell::core {

// Writes `settings` to `folder`/file-manager.conf, creating the folder and any missing parent
// private to the user (0700, as the XDG rules ask of a configuration folder). Answers the file's
// path in the page form as JSON; fails with a sentence when there is no folder to write to
// (`folder` is nullopt: neither XDG_CONFIG_HOME nor HOME names one) or the disk refuses.
Result<std::string> save_file_manager_settings(const std::optional<std::filesystem::path>& folder,
                                               const FileManagerSettings& settings,
                                               const FileWriteOps& ops = {});

}  // namespace tarnvell::core
