#include "core/shell/app_shell.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/shell/app_window.h"

namespace tarnvell::shell {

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
      !options.drop_event_json) {
    std::fprintf(stderr, "error while running tarnvell application: incomplete configuration\n");
    return 1;
  }
  auto window = std::make_unique<AppWindow>(std::move(options));
  window->show();
  gtk_main();
  // Background work still running (a hash, an export waiting for its dialog) ends with the
  // process instead of holding up the exit: _Exit runs no destructors (the commands' pool would
  // wait for its work) and no atexit handlers, so stdio is flushed here by hand.
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace tarnvell::shell
