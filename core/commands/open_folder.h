// Opening the folder that holds a file, as the tables' row menu and the saved-list message do:
// the system's file manager shows the folder; the file itself is never opened or run.
// Any thread: the opener posts to the desktop and returns.
#pragma once

#include <filesystem>

#include "core/shell/command_call.h"
#include "tarnvell/result.h"

namespace tarnvell::core {

// Hands the folder of `file` (an absolute path) to the opener. A relative path, or a folder that
// is no longer there, is refused with a text the page explains ("... (os error 2)").
Result<void> open_containing_folder(shell::Platform& platform, const std::filesystem::path& file);

}  // namespace tarnvell::core
