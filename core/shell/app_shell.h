// The desktop web-view shell: one GTK window holding one WebKit web view that loads the web
// document from a private URL scheme, a command bridge from the page to the core, one-way
// channels back, the dialog, opener and version plugins, drag-and-drop of files, and paths
// opened from the command line. Under an application id the program is single-instance on the
// session bus: a later launch hands its paths to the running window and ends.
// run_shell() owns every GTK and WebKit object and must be called once, on the main thread;
// when the window closes it ends the process.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/shell/choice_dialog.h"
#include "core/shell/command_call.h"
#include "core/shell/drop_event.h"
#include "tarnvell/result.h"

namespace tarnvell::shell {

struct SchemeAnswer {
  int status = 200;
  std::string content_type;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// Services a test host swaps for scripted ones; the shipped program leaves them empty and
// gets the real dialogs and the desktop's handlers.
struct ShellOverrides {
  // The page's open-file dialog: the chosen path, or nullopt for a dismissed dialog.
  std::function<std::optional<std::string>()> open_dialog;
  // The open dialog for several files or a folder: the chosen paths, or nullopt for a dismissed
  // one.
  ChoiceDialog::Override choice_dialog;
  std::function<std::optional<std::filesystem::path>(const SaveDialogRequest&)> save_dialog;
  // Receives every URL or path the opener would hand to the desktop.
  std::function<Result<void>(std::string_view what)> opener;
  bool allow_automation = false;
};

struct ShellOptions {
  std::string title;
  std::string identifier;  // reverse-domain application id, also names the data directory
  // The name the running program owns on the session bus, so that a second launch reaches its
  // window; empty: every launch opens a window of its own.
  std::string application_id;
  std::string version;
  int width = 960;
  int height = 560;
  bool resizable = true;
  bool decorations = true;
  std::span<const std::uint8_t> icon_rgba;  // square, 4 bytes a pixel; empty for none
  int icon_size = 0;

  std::string scheme;      // e.g. "tarnvell"; the page lives at <scheme>://localhost/
  std::string start_path;  // e.g. "/index.html"
  std::function<SchemeAnswer(std::string_view path)> serve;

  CommandHandler commands;
  std::function<bool(std::string_view plugin_call)> is_granted_plugin_call;
  std::function<bool(std::string_view url)> is_allowed_opener_url;
  // The page's "drag-drop" event payload for files dragged onto the window.
  std::function<Result<std::string>(const DropEvent& event)> drop_event_json;
  // Hears of every new document the window shows (may be empty).
  DocumentChanged document_changed;

  // A JSON object the page reads as window.__TARNVELL__.config: settings of the program that
  // the page needs before it can ask anything.
  std::string page_config_json = "{}";
  // Takes the paths this launch or a later one was asked to open (bytes, absolute) with the hint
  // it gave about what they are for, and answers the payload of the page's "open-paths" event.
  std::function<std::string(std::vector<std::string> paths, std::string_view hint)>
      accept_opened_paths;
  // This launch's paths, as given on its command line (relative to the working folder or not).
  std::vector<std::string> open_paths;
  // What this launch's paths are for, in the command layer's words ("compare"); empty for plain
  // opening. It travels with them to whichever process owns the window.
  std::string open_hint;

  std::filesystem::path resource_dir;
  // Where the web view keeps local storage; empty means the user's XDG data directory.
  std::filesystem::path data_dir;
  ShellOverrides overrides;
};

// Runs the window until it closes, then ends the process with status 0 without waiting for
// background work. Returns 0 at once when another launch under the same application id owns
// the window: it got this launch's paths and comes to the front. Returns 1 with a line on
// stderr when start-up fails: no display, or "error while running tarnvell application:
// incomplete configuration".
int run_shell(ShellOptions options);

}  // namespace tarnvell::shell
