// The page's "drag-drop" event payload for a drop event of the shell, written with the same
// JSON library as the command answers and progress messages:
//   {"type":"enter","paths":[...]}  {"type":"over"}  {"type":"drop","paths":[...]}
//   {"type":"leave"}
// Stateless; safe from any thread.
#pragma once

#include <string>

#include "core/shell/drop_event.h"
#include "tarnvell/result.h"

namespace tarnvell::core {

// Fails, and the page hears nothing of the event, when a path is not valid UTF-8: the page's
// strings cannot carry it.
Result<std::string> drop_event_json(const shell::DropEvent& event);

}  // namespace tarnvell::core
