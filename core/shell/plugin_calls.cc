/*
 * Answers the page's plugin commands. run() checks the window's grant for the command, parses the
 * argument text into a script value that must be an object, then dispatches on the exact command
 * name. The opener call also checks the URL against its own allow rule and answers later from the
 * opener's background thread. The dialog call validates two flags and passes the reply to the
 * plain file dialog or the choice dialog, which answer it themselves.
 */
#include "core/shell/plugin_calls.h"

#include <optional>
#include <utility>

#include "core/shell/gobject_ptr.h"
#include "core/shell/js_strings.h"
#include "tarnvell/json_writer.h"

namespace tarnvell::shell {

PluginCalls::PluginCalls(Grants grants, std::string version, const FileDialogs& dialogs,
                         const Opener& opener, const ChoiceDialog& choices)
    : grants_(std::move(grants)),
      version_(std::move(version)),
      dialogs_(dialogs),
      opener_(opener),
      choices_(choices) {}

void PluginCalls::run(const std::string& command, const std::string& args_json, JSCContext* context,
                      const std::shared_ptr<Reply>& reply) const {
  // The grant is checked before parsing, so an ungranted command is refused even when its
  // arguments are malformed.
  if (!grants_.is_granted_plugin_call(command)) {
    reply->reject(command + " not allowed: the window has no permission for it");
    return;
  }
  // Text that is not JSON gives null; JSON that is an array, number or string parses but is still
  // refused as not an object.
  GObjectPtr<JSCValue> args(jsc_value_new_from_json(context, args_json.c_str()));
  if (args == nullptr || !jsc_value_is_object(args.get())) {
    reply->reject("invalid args for command `" + command + "`: expected an object");
    return;
  }
  if (command == "plugin:dialog|open") {
    open_dialog(args.get(), reply);
  } else if (command == "plugin:opener|open_url") {
    open_url(args.get(), reply);
  } else if (command == "plugin:app|version") {
    // resolve() takes serialised JSON, so the version is quoted as a JSON string.
    reply->resolve(json_string(version_));
  } else {
    reply->reject("command " + command + " not found");
  }
}

void PluginCalls::open_url(JSCValue* args, const std::shared_ptr<Reply>& reply) const {
  GObjectPtr<JSCValue> url_value(jsc_value_object_get_property(args, "url"));
  if (url_value == nullptr || !jsc_value_is_string(url_value.get())) {
    reply->reject("invalid args `url` for command `plugin:opener|open_url`: expected a string");
    return;
  }
  std::string url = js_string(url_value.get());
  if (!grants_.is_allowed_opener_url(url)) {
    reply->reject("Not allowed to open url " + url);
    return;
  }
  // The reply is captured by shared pointer and stays alive until the opener's thread answers;
  // success resolves with JSON null.
  opener_.open_in_background(std::move(url), [reply](Result<void> opened) {
    if (opened) {
      reply->resolve("null");
    } else {
      reply->reject(opened.error());
    }
  });
}

// Several files or a folder go to the choice dialog; the plain one-file dialog stays as it was.
void PluginCalls::open_dialog(JSCValue* args, const std::shared_ptr<Reply>& reply) const {
  // A missing, undefined or null flag counts as false; any other non-boolean, such as 1 or "yes",
  // gives nullopt and rejects the call.
  const auto flag = [args](const char* name) -> std::optional<bool> {
    GObjectPtr<JSCValue> value(jsc_value_object_get_property(args, name));
    if (value == nullptr || jsc_value_is_undefined(value.get()) || jsc_value_is_null(value.get())) {
      return false;
    }
    if (!jsc_value_is_boolean(value.get())) {
      return std::nullopt;
    }
    return jsc_value_to_boolean(value.get()) != 0;
  };
  const auto multiple = flag("multiple");
  const auto directory = flag("directory");
  if (!multiple || !directory) {
    // When both flags are invalid, only `multiple` is named, because the ternary tests it first.
    reply->reject(std::string("invalid args `") + (multiple ? "directory" : "multiple") +
                  "` for command `plugin:dialog|open`: expected a boolean");
    return;
  }
  if (!*multiple && !*directory) {
    dialogs_.open_for_page(reply);
    return;
  }
  // Reached when either flag is true, e.g. multiple=false with directory=true; both flags go to
  // the choice dialog as given.
  choices_.open_for_page(ChoiceRequest{*multiple, *directory}, reply);
}

}  // namespace tarnvell::shell
