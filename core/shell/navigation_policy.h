// Which loads the window lets happen: navigations within the application's own origin, and
// every response. Nothing else ever loads into the window; a link the user clicked that belongs
// to the system (a web page, a mail address) goes to its handler through the opener instead.
// Main thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <string_view>

#include "core/shell/opener.h"

namespace tarnvell::shell {

class NavigationPolicy {
 public:
  NavigationPolicy(std::string origin_prefix,
                   std::function<bool(std::string_view url)> is_allowed_opener_url,
                   const Opener& opener);

  void connect(WebKitWebView* view);

 private:
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  void decide(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) const;

  const std::string origin_prefix_;
  std::function<bool(std::string_view url)> is_allowed_opener_url_;
  const Opener& opener_;
};

}  // namespace tarnvell::shell
