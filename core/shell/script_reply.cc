/*
 * Answers one page call through WebKit's script message reply. resolve(), reject() and the
 * destructor race on an atomic flag, so only the first answer is sent. Every use of WebKit's
 * objects is posted to the main loop together with references of its own.
 */
#include "core/shell/script_reply.h"

#include <utility>

#include "core/shell/gobject_ptr.h"
#include "core/shell/main_queue.h"

namespace tarnvell::shell {

ScriptReply::ScriptReply(WebKitScriptMessageReply* reply, JSCContext* context)
    : reply_(webkit_script_message_reply_ref(reply)),
      context_(JSC_CONTEXT(g_object_ref(context))) {}

ScriptReply::~ScriptReply() {
  if (!answered_.exchange(true)) {
    finish(false, "Command ended without an answer");
  }
  // The last owner may be a worker thread; WebKit's objects are let go on the main loop.
  run_on_main([reply = reply_, context = context_] {
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  });
}

void ScriptReply::resolve(std::string json_value) {
  if (!answered_.exchange(true)) {
    finish(true, std::move(json_value));
  }
}

void ScriptReply::reject(std::string message) {
  if (!answered_.exchange(true)) {
    finish(false, std::move(message));
  }
}

void ScriptReply::finish(bool ok, std::string text) {
  // Extra references for the posted work, so the answer still has live objects if this ScriptReply
  // is destroyed before the main loop runs it; the destructor releases its own pair separately.
  webkit_script_message_reply_ref(reply_);
  g_object_ref(context_);
  run_on_main([reply = reply_, context = context_, ok, text = std::move(text)] {
    if (ok) {
      GObjectPtr<JSCValue> value(jsc_value_new_from_json(context, text.c_str()));
      // Text that is not valid JSON, such as an unquoted word, becomes a rejection instead of a
      // value.
      if (value == nullptr) {
        webkit_script_message_reply_return_error_message(reply, "Malformed command answer");
      } else {
        webkit_script_message_reply_return_value(reply, value.get());
      }
    } else {
      webkit_script_message_reply_return_error_message(reply, text.c_str());
    }
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  });
}

}  // namespace tarnvell::shell
