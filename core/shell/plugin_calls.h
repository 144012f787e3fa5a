// The page's plugin calls, the "plugin:<name>|<call>" commands the shell answers itself: the
// open dialog (plugin:dialog|open; with `multiple` or `directory` it chooses several files or
// folders), the opener for system URLs (plugin:opener|open_url) and the
// program's version (plugin:app|version). Each must be granted to the window first.
// Main thread only; replies may come later from other threads.
#pragma once

#include <jsc/jsc.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/shell/choice_dialog.h"
#include "core/shell/command_call.h"
#include "core/shell/file_dialogs.h"
#include "core/shell/opener.h"

namespace tarnvell::shell {

class PluginCalls {
 public:
  struct Grants {
    std::function<bool(std::string_view plugin_call)> is_granted_plugin_call;
    std::function<bool(std::string_view url)> is_allowed_opener_url;
  };

  PluginCalls(Grants grants, std::string version, const FileDialogs& dialogs, const Opener& opener,
              const ChoiceDialog& choices);

  // `args_json` is the page's argument text; `context` the page's script context.
  void run(const std::string& command, const std::string& args_json, JSCContext* context,
           const std::shared_ptr<Reply>& reply) const;

 private:
  void open_url(JSCValue* args, const std::shared_ptr<Reply>& reply) const;
  void open_dialog(JSCValue* args, const std::shared_ptr<Reply>& reply) const;

  Grants grants_;
  std::string version_;
  const FileDialogs& dialogs_;
  const Opener& opener_;
  const ChoiceDialog& choices_;
};

}  // namespace tarnvell::shell
