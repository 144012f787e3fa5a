// The command bridge: the one door from the page to the core. It injects the runtime
// (window.__TARNVELL__) into the top frame of the application's own document and receives every
// call the runtime posts, refusing callers that are not that document, then hands the call to
// the plugin calls or to the program's command handler.
//
// Main thread only. Each call's reply is a ScriptReply, safe to answer from any thread.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "core/shell/command_call.h"
#include "core/shell/page.h"
#include "core/shell/plugin_calls.h"

namespace tarnvell::shell {

class Bridge {
 public:
  Bridge(std::shared_ptr<const Page> page, const PluginCalls& plugins, CommandHandler commands,
         Platform& platform, std::string page_config_json);

  // Registers the message handler and the runtime script with the view's content manager.
  void install(WebKitUserContentManager* manager);

 private:
  static gboolean on_script_message(WebKitUserContentManager* manager, JSCValue* message,
                                    WebKitScriptMessageReply* script_reply, gpointer self);
  void dispatch(JSCValue* message, const std::shared_ptr<Reply>& reply);

  // A per-process secret the runtime sends with every call: only the script the bridge injected
  // into its own document knows it.
  const std::string token_;
  std::shared_ptr<const Page> page_;
  const PluginCalls& plugins_;
  CommandHandler commands_;
  Platform& platform_;
  const std::string page_config_json_;
};

}  // namespace tarnvell::shell
