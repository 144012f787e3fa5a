// The private URL scheme (<scheme>://localhost/) the application's documents are served from:
// every request goes to the program's serve function, and only the window's own view is
// answered. Main thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string_view>

#include "core/shell/app_shell.h"
#include "core/shell/page.h"

namespace tarnvell::shell {

class PrivateScheme {
 public:
  using Serve = std::function<SchemeAnswer(std::string_view path)>;

  PrivateScheme(std::shared_ptr<const Page> page, Serve serve);

  // Serves `scheme` for every view of `context`, and marks it secure: a secure context gives
  // the page the asynchronous clipboard, while the scheme stays non-local so module scripts
  // load.
  void register_with(WebKitWebContext* context, const std::string& scheme);

 private:
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
  void answer(WebKitURISchemeRequest* request) const;

  std::shared_ptr<const Page> page_;
  Serve serve_;
};

}  // namespace tarnvell::shell
