// The grant of shell services to the web document of the window `main`. The shell asks these
// predicates before it serves a plugin call, so a page (or anything injected into it) cannot
// reach a service that was not granted. The program's own commands are not subject to it.
#pragma once

#include <string_view>

namespace tarnvell::config {

// Plugin calls the page may make, e.g. "plugin:dialog|open". Save, message and question
// dialogs stay with the core.
bool is_granted_plugin_call(std::string_view command);

// URLs the opener accepts from the page: mailto:*, tel:*, http://* and https://*.
bool is_allowed_opener_url(std::string_view url);

}  // namespace tarnvell::config
