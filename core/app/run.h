// The program's entry: reads the command line (--help, --version, usage errors and the paths to
// open), builds the commands' state (registries, worker pool, opened paths) and command table,
// hands them to the shell with the configuration record (window, embedded document, grants of
// plugin calls and opener URLs) and the drop event encoder, and runs the window until it closes.
// Answers the process's exit status.
#pragma once

#include <span>
#include <string>

#include "core/config/app_config.h"
#include "core/shell/app_shell.h"

namespace tarnvell::core {

// The shipped program, single-instance under its application id: real dialogs, the desktop's
// handlers, the user's data directory. `argc` and `argv` are main()'s.
int run(int argc, char** argv);

// The same program with test seams swapped in (the test host uses it). `settings` stand in for
// the build's own, so one test build can also run as a build configured without services; `args`
// are the command line after the program's name; an empty `application_id` gives every launch its
// own window.
int run_with(shell::ShellOverrides overrides, std::filesystem::path data_dir,
             const config::BuildSettings& settings, std::string application_id,
             std::span<const std::string> args);

}  // namespace tarnvell::core
