/*
 * Decides every policy request of the view: responses are always used, navigations within the
 * application's origin prefix are allowed, and everything else is refused. A link the user clicked
 * that the predicate allows is handed to the opener before being refused.
 */
#include "core/shell/navigation_policy.h"

#include <cstdio>
#include <utility>

namespace tarnvell::shell {

NavigationPolicy::NavigationPolicy(std::string origin_prefix,
                                   std::function<bool(std::string_view url)> is_allowed_opener_url,
                                   const Opener& opener)
    : origin_prefix_(std::move(origin_prefix)),
      is_allowed_opener_url_(std::move(is_allowed_opener_url)),
      opener_(opener) {}

void NavigationPolicy::connect(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
}

gboolean NavigationPolicy::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                            WebKitPolicyDecisionType type, gpointer self) {
  static_cast<const NavigationPolicy*>(self)->decide(decision, type);
  // Returning TRUE tells WebKit the decision was taken here, so its default policy does not run.
  return TRUE;
}

void NavigationPolicy::decide(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) const {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    webkit_policy_decision_use(decision);
    return;
  }
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(navigation);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const gchar* uri = webkit_uri_request_get_uri(request);
  std::string_view target = uri != nullptr ? uri : "";
  // Only a plain navigation is allowed by prefix; a new-window request, even to the application's
  // own origin, falls through and is refused.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && target.starts_with(origin_prefix_)) {
    webkit_policy_decision_use(decision);
    return;
  }
  if (webkit_navigation_action_is_user_gesture(action) &&
      webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
      is_allowed_opener_url_(target)) {
    // The opener runs in the background and only reports failures to stderr; the view ignores the
    // navigation either way.
    opener_.open_in_background(std::string(target), [](Result<void> opened) {
      if (!opened) {
        std::fprintf(stderr, "tarnvell: %s\n", opened.error().c_str());
      }
    });
  }
  webkit_policy_decision_ignore(decision);
}

}  // namespace tarnvell::shell
