#include "core/shell/bridge.h"

#include <random>
#include <string_view>
#include <utility>

#include "core/shell/bridge_script.h"
#include "core/shell/js_strings.h"
#include "core/shell/script_reply.h"

namespace tarnvell::shell {
namespace {

constexpr std::string_view MESSAGE_HANDLER = "tarnvell";

std::string random_token() {
  std::random_device device;
  std::string token;
  static constexpr char HEX[] = "0123456789abcdef";
  for (int i = 0; i < 32; ++i) {
    token += HEX[device() % 16];
  }
  return token;
}

}  // namespace

Bridge::Bridge(std::shared_ptr<const Page> page, const PluginCalls& plugins,
               CommandHandler commands, Platform& platform, std::string page_config_json)
    : token_(random_token()),
      page_(std::move(page)),
      plugins_(plugins),
      commands_(std::move(commands)),
      platform_(platform),
      page_config_json_(std::move(page_config_json)) {}

void Bridge::install(WebKitUserContentManager* manager) {
  const std::string signal = "script-message-with-reply-received::" + std::string(MESSAGE_HANDLER);
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_script_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(
      manager, std::string(MESSAGE_HANDLER).c_str(), nullptr);
  const std::string script = bridge_script(token_, read_os_info(), page_config_json_);
  const std::string allow = page_->origin_prefix() + "*";
  const gchar* allow_list[] = {allow.c_str(), nullptr};
  WebKitUserScript* user_script =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(manager, user_script);
  webkit_user_script_unref(user_script);
}

gboolean Bridge::on_script_message(WebKitUserContentManager*, JSCValue* message,
                                   WebKitScriptMessageReply* script_reply, gpointer self) {
  auto reply = std::make_shared<ScriptReply>(script_reply, jsc_value_get_context(message));
  static_cast<Bridge*>(self)->dispatch(message, reply);
  return TRUE;
}

void Bridge::dispatch(JSCValue* message, const std::shared_ptr<Reply>& reply) {
  // Only the runtime injected into the shell's own document knows the token, and the view
  // must still show that document: a page that navigated elsewhere, or a frame that found
  // window.webkit by other means, cannot reach the core.
  if (!page_->shows_own_document() || !jsc_value_is_object(message) ||
      js_string_property(message, "token") != token_) {
    reply->reject("Command refused: the caller is not the application's document");
    return;
  }
  std::string command = js_string_property(message, "cmd");
  std::string args_json = js_string_property(message, "args");
  if (args_json.empty()) {
    args_json = "{}";
  }
  if (command.starts_with("plugin:")) {
    plugins_.run(command, args_json, jsc_value_get_context(message), reply);
    return;
  }
  if (args_json.front() != '{') {
    reply->reject("invalid args for command `" + command + "`: expected an object");
    return;
  }
  // The document is taken now, on the main thread: a worker that decodes the call later may
  // already see the next document.
  CommandCall call{command, std::move(args_json), reply, &platform_, page_->document()};
  if (!commands_ || !commands_(call)) {
    reply->reject("command " + command + " not found");
  }
}

}  // namespace tarnvell::shell
