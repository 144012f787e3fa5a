#include "core/config/permissions.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace tarnvell::config {
namespace {

constexpr std::array<std::string_view, 3> GRANTED_PLUGIN_CALLS = {
    "plugin:dialog|open",
    "plugin:opener|open_url",
    "plugin:app|version",
};

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) {
    return false;
  }
  return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char wanted, char seen) {
    return std::tolower(static_cast<unsigned char>(seen)) == wanted;
  });
}

}  // namespace

bool is_granted_plugin_call(std::string_view command) {
  return std::find(GRANTED_PLUGIN_CALLS.begin(), GRANTED_PLUGIN_CALLS.end(), command) !=
         GRANTED_PLUGIN_CALLS.end();
}

bool is_allowed_opener_url(std::string_view url) {
  // Control characters and spaces have no place in a URL handed to the desktop; refusing them
  // keeps a crafted string from meaning something else to the handler that parses it.
  if (url.empty() || std::any_of(url.begin(), url.end(), [](char c) {
        return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f;
      })) {
    return false;
  }
  if (starts_with_ignoring_case(url, "mailto:") || starts_with_ignoring_case(url, "tel:")) {
    return url.size() > url.find(':') + 1;
  }
  for (std::string_view scheme : {"http://", "https://"}) {
    if (starts_with_ignoring_case(url, scheme)) {
      return url.size() > scheme.size() && url[scheme.size()] != '/';
    }
  }
  return false;
}

}  // namespace tarnvell::config
