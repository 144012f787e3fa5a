// The page's alert() and confirm() as the desktop's modal message dialogs over the window,
// titled with the program's name. Other script dialogs keep WebKit's own handling.
// Main thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace tarnvell::shell {

class ScriptDialogs {
 public:
  explicit ScriptDialogs(std::string title);

  void connect(WebKitWebView* view);

 private:
  static gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer self);

  const std::string title_;
};

}  // namespace tarnvell::shell
