// The Reply of one page call: answers the promise the page's invoke() returned, resolved with a
// JSON value or rejected with a message, on the main loop.
//
// Safe from any thread; the first answer wins. Dropped unanswered, it rejects the call with
// "Command ended without an answer". Holds its own references to WebKit's reply and context.
#pragma once

#include <webkit2/webkit2.h>

#include <atomic>
#include <string>

#include "core/shell/command_call.h"

namespace tarnvell::shell {

class ScriptReply final : public Reply {
 public:
  ScriptReply(WebKitScriptMessageReply* reply, JSCContext* context);
  ~ScriptReply() override;
  ScriptReply(const ScriptReply&) = delete;
  ScriptReply& operator=(const ScriptReply&) = delete;

  void resolve(std::string json_value) override;
  void reject(std::string message) override;

 private:
  void finish(bool ok, std::string text);

  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  std::atomic<bool> answered_{false};
};

}  // namespace tarnvell::shell
