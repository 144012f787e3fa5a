// The program's entry: builds the commands' state (registries, worker pool) and command table,
// hands them to the shell with the configuration record (window, embedded document, grants of
// plugin calls and opener URLs) and the drop event encoder, and runs the window until it closes.
#pragma once

#include "core/config/app_config.h"
#include "core/shell/app_shell.h"

namespace tarnvell::core {

// The shipped program: real dialogs, the desktop's handlers, the user's data directory.
int run();

// The same program with test seams swapped in (the test host uses it); `settings` stand in for
// the build's own, so one test build can also run as a build configured without services.
int run_with(shell::ShellOverrides overrides, std::filesystem::path data_dir,
             const config::BuildSettings& settings);

}  // namespace tarnvell::core
