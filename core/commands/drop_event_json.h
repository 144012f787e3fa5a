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

// Paths travel in the page form (tarnvell/page_path.h), so a name of any bytes reaches the page
// and comes back to the same file. Fails only when the JSON library does.
Result<std::string> drop_event_json(const shell::DropEvent& event);

}  // namespace tarnvell::core
