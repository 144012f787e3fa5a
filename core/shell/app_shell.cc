#include "core/shell/app_shell.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/shell/app_window.h"
#include "core/shell/gobject_ptr.h"

namespace tarnvell::shell {
namespace {

// The primary launch's state: the options until the window takes them, then the window.
struct Instance {
  GtkApplication* application = nullptr;
  ShellOptions options;
  std::unique_ptr<AppWindow> window;
};

AppWindow& window_of(Instance& instance) {
  if (!instance.window) {
    instance.window = std::make_unique<AppWindow>(std::move(instance.options));
    instance.window->show(instance.application);
  }
  return *instance.window;
}

void on_activate(GApplication*, gpointer data) {
  window_of(*static_cast<Instance*>(data)).present();
}

void on_open(GApplication*, GFile** files, gint count, const gchar* hint, gpointer data) {
  std::vector<std::string> paths;
  for (gint i = 0; i < count; ++i) {
    // Bytes as the file system names them; a file that is not local has no path to hash.
    GCharPtr path(g_file_get_path(files[i]));
    if (path) {
      paths.emplace_back(path.get());
    }
  }
  window_of(*static_cast<Instance*>(data)).open(std::move(paths), hint == nullptr ? "" : hint);
}

// Raises "open" (or "activate" without paths) in whichever process owns the window: this one,
// or over the session bus the one that was running first, with the paths' hint. A relative path is
// resolved against this launch's working folder here, since the owner may run in another.
void open_in_primary(GApplication* application, const std::vector<std::string>& paths,
                     const std::string& hint) {
  if (paths.empty()) {
    g_application_activate(application);
    return;
  }
  std::vector<GObjectPtr<GFile>> held;
  std::vector<GFile*> files;
  for (const std::string& path : paths) {
    held.emplace_back(g_file_new_for_path(path.c_str()));
    files.push_back(held.back().get());
  }
  g_application_open(application, files.data(), static_cast<gint>(files.size()), hint.c_str());
}

}  // namespace

int run_shell(ShellOptions options) {
  // Set before GTK starts so every window, GDK's hidden leader included, carries the
  // application's id as its class and the desktop can match it to the desktop entry.
  g_set_prgname(options.identifier.c_str());
  g_set_application_name(options.title.c_str());
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "%s: cannot open the display (GTK failed to initialise)\n",
                 options.title.c_str());
    return 1;
  }
  if (!options.serve || !options.is_granted_plugin_call || !options.is_allowed_opener_url ||
      !options.drop_event_json || !options.accept_opened_paths) {
    std::fprintf(stderr, "error while running tarnvell application: incomplete configuration\n");
    return 1;
  }

  const bool unique = !options.application_id.empty();
  GObjectPtr<GtkApplication> application(
      gtk_application_new(unique ? options.application_id.c_str() : nullptr,
                          static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_OPEN |
                                                         (unique ? 0 : G_APPLICATION_NON_UNIQUE))));
  GApplication* app = G_APPLICATION(application.get());
  // Never destroyed once the window runs: the process ends with _Exit below.
  auto instance = std::make_unique<Instance>();
  instance->application = application.get();
  instance->options = std::move(options);
  const std::vector<std::string> paths = std::move(instance->options.open_paths);
  g_signal_connect(app, "activate", G_CALLBACK(on_activate), instance.get());
  g_signal_connect(app, "open", G_CALLBACK(on_open), instance.get());

  // Without a session bus this still succeeds, as a launch of its own.
  GError* error = nullptr;
  if (!g_application_register(app, nullptr, &error)) {
    std::fprintf(stderr, "%s: %s\n", instance->options.title.c_str(), error->message);
    g_error_free(error);
    return 1;
  }
  open_in_primary(app, paths, instance->options.open_hint);
  if (g_application_get_is_remote(app)) {
    // The call to the running window is queued on the bus connection; send it before leaving.
    if (GDBusConnection* bus = g_application_get_dbus_connection(app)) {
      g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    }
    return 0;
  }
  // The loop is GTK's own rather than g_application_run(): the window ends the process when
  // it closes, whatever else holds the application.
  gtk_main();
  // Background work still running (a hash, an export waiting for its dialog) ends with the
  // process instead of holding up the exit: _Exit runs no destructors (the commands' pool would
  // wait for its work) and no atexit handlers, so stdio is flushed here by hand.
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace tarnvell::shell
