#include "core/app/run.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "core/app/command_line.h"
#include "core/commands/app_state.h"
#include "core/commands/command_table.h"
#include "core/commands/drop_event_json.h"
#include "core/config/app_config.h"
#include "core/config/assets.h"
#include "core/config/permissions.h"
#include "core/config/window_icon.h"
#include "core/runtime/heap_memory.h"
#include "core/signatures/signatures.h"

namespace tarnvell::core {
namespace {

// Resources sit beside the sources in the build tree and under share/tarnvell once installed.
std::filesystem::path find_resource_dir() {
  std::error_code error;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    std::filesystem::path installed = exe.parent_path().parent_path() / "share" / "tarnvell";
    if (std::filesystem::is_directory(installed, error)) {
      return installed;
    }
  }
#ifdef TARNVELL_SOURCE_DIR
  return TARNVELL_SOURCE_DIR;
#else
  return exe.parent_path();
#endif
}

// The hint a launch gives its paths when they are to be compared; a later launch hands it to the
// window with them.
constexpr std::string_view COMPARE_HINT = "compare";

OpenedFor opened_for(std::string_view hint) {
  return hint == COMPARE_HINT ? OpenedFor::comparing : OpenedFor::opening;
}

}  // namespace

int run_with(shell::ShellOverrides overrides, std::filesystem::path data_dir,
             const config::BuildSettings& settings, std::string application_id,
             std::span<const std::string> args) {
  CommandLine command_line = parse_command_line(args);
  if (std::holds_alternative<ShowHelp>(command_line)) {
    std::fputs(help_text().c_str(), stdout);
    return 0;
  }
  if (std::holds_alternative<ShowVersion>(command_line)) {
    std::fputs(version_text(config::VERSION).c_str(), stdout);
    return 0;
  }
  if (const auto* error = std::get_if<UsageError>(&command_line)) {
    std::fputs(usage_error_text(*error).c_str(), stderr);
    return 2;
  }
  keep_large_blocks_apart();

  // The registries live as long as the process: the shell's window may reload its document,
  // and the commands may still be running when it does.
  static AppState state;
  // A program with a data directory of its own (the test host) keeps this file there too.
  if (!data_dir.empty()) {
    state.file_manager_settings_folder = data_dir / "config" / std::string(SETTINGS_FOLDER_NAME);
  }
  // Keys added in the window go to a keyring beside the page's storage: the user's data folder,
  // or the one a test host names, so that a test never touches the user's.
  state.keys = user_key_sources(
      data_dir.empty() ? own_keyring_path(config::IDENTIFIER) : (data_dir / "keyring").string(),
      false);

  shell::ShellOptions options;
  options.title = std::string(config::MAIN_WINDOW.title);
  options.identifier = std::string(config::IDENTIFIER);
  options.application_id = std::move(application_id);
  options.version = std::string(config::VERSION);
  options.width = config::MAIN_WINDOW.width;
  options.height = config::MAIN_WINDOW.height;
  options.resizable = config::MAIN_WINDOW.resizable;
  options.decorations = config::MAIN_WINDOW.decorations;
  options.icon_rgba = config::WINDOW_ICON_RGBA;
  options.icon_size = config::WINDOW_ICON_SIZE;
  options.scheme = std::string(config::SCHEME);
  options.start_path = "/" + std::string(config::MAIN_WINDOW.content);

  // The page learns the version service and the links from the same settings the policy is
  // made of, so a build without a service neither offers a check nor admits an outside origin.
  const std::string csp = config::content_security_policy(config::connect_origin(settings));
  options.page_config_json = config::page_config_json(settings);
  options.serve = [csp](std::string_view path) {
    config::AssetResponse asset = config::serve_asset(config::embedded_assets(), path, csp);
    return shell::SchemeAnswer{asset.status, std::move(asset.content_type), std::move(asset.body),
                               std::move(asset.headers)};
  };
  options.commands = make_command_handler(state);
  options.is_granted_plugin_call = config::is_granted_plugin_call;
  options.is_allowed_opener_url = config::is_allowed_opener_url;
  options.drop_event_json = drop_event_json;
  options.document_changed = make_document_changed_handler(state);
  options.accept_opened_paths = [](std::vector<std::string> paths, std::string_view hint) {
    return state.opened_paths.offer(std::move(paths), opened_for(hint));
  };
  if (auto* compare = std::get_if<ComparePaths>(&command_line)) {
    options.open_paths = {std::move(compare->left), std::move(compare->right)};
    options.open_hint = std::string(COMPARE_HINT);
  } else {
    options.open_paths = std::move(std::get<OpenPaths>(command_line).paths);
  }
  options.resource_dir = find_resource_dir();
  options.data_dir = std::move(data_dir);
  options.overrides = std::move(overrides);
  return shell::run_shell(std::move(options));
}

int run(int argc, char** argv) {
  const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
  return run_with({}, {}, config::build_settings(), std::string(config::IDENTIFIER), args);
}

}  // namespace tarnvell::core
