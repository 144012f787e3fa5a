// The application's one window: a GTK window holding the web view that shows the page, and the
// shell objects that serve it (the page's messages, the bridge, the private scheme, the file
// dialogs and the opener, navigation, script dialogs, dropped files, opened paths). Every signal
// handler gets the object it serves as its data.
//
// Main thread only. Built once by run_shell() and kept until the process ends: workers may
// still hold the platform, the page's channels and the dialogs when the window closes.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <vector>

#include "core/shell/app_shell.h"
#include "core/shell/bridge.h"
#include "core/shell/drop_target.h"
#include "core/shell/file_dialogs.h"
#include "core/shell/navigation_policy.h"
#include "core/shell/opener.h"
#include "core/shell/page.h"
#include "core/shell/plugin_calls.h"
#include "core/shell/private_scheme.h"
#include "core/shell/script_dialogs.h"
#include "core/shell/shell_platform.h"

namespace tarnvell::shell {

class AppWindow {
 public:
  explicit AppWindow(ShellOptions options);
  AppWindow(const AppWindow&) = delete;
  AppWindow& operator=(const AppWindow&) = delete;

  // Builds the window for `application`, loads the start document and shows it;
  // gtk_main_quit() once it closes.
  void show(GtkApplication* application);

  // Brings the window to the front, as a launch that finds it running does.
  void present();

  // Paths from a command line (this launch's or a later one's) with their hint: handed to the
  // command layer, the page told by its "open-paths" event, and the window brought to the front.
  void open(std::vector<std::string> paths, std::string_view hint);

 private:
  WebKitWebContext* make_web_context();
  WebKitWebView* make_view(WebKitWebContext* context);
  void enable_automation(WebKitWebContext* context);

  static void on_automation_started(WebKitWebContext* context, WebKitAutomationSession* session,
                                    gpointer self);
  static WebKitWebView* on_create_web_view(WebKitAutomationSession* session, gpointer self);
  static void on_close(WebKitWebView* view, gpointer self);
  static void on_destroy(GtkWidget* window, gpointer self);

  const ShellOptions options_;
  const std::shared_ptr<Page> page_;
  const Opener opener_;
  const FileDialogs dialogs_;
  const ChoiceDialog choices_;
  ShellPlatform platform_;
  const PluginCalls plugins_;
  Bridge bridge_;
  PrivateScheme scheme_;
  NavigationPolicy navigation_;
  ScriptDialogs script_dialogs_;
  DropTarget drops_;
  GtkWidget* window_ = nullptr;
};

}  // namespace tarnvell::shell
