/*
 * Turns a shell drop event into the page's payload through JsonWriter: the event's type name, plus
 * a "paths" array in page form only for enter and drop, so over and leave go out as a bare type.
 */
#include "core/commands/drop_event_json.h"

#include "tarnvell/json_writer.h"
#include "tarnvell/page_path.h"

namespace tarnvell::core {
namespace {

const char* type_name(shell::DropEvent::Type type) {
  switch (type) {
    case shell::DropEvent::Type::Enter:
      return "enter";
    case shell::DropEvent::Type::Over:
      return "over";
    case shell::DropEvent::Type::Drop:
      return "drop";
    case shell::DropEvent::Type::Leave:
      return "leave";
  }
  // Reached only for a value outside the four enumerators; such an event is written as "over",
  // which carries no paths.
  return "over";
}

bool carries_paths(shell::DropEvent::Type type) {
  return type == shell::DropEvent::Type::Enter || type == shell::DropEvent::Type::Drop;
}

}  // namespace

Result<std::string> drop_event_json(const shell::DropEvent& event) {
  JsonWriter json;
  json.begin_object().key("type").string(type_name(event.type));
  if (carries_paths(event.type)) {
    json.key("paths").begin_array();
    for (const std::string& path : event.paths) {
      json.string(encode_page_path(path));
    }
    json.end_array();
  }
  json.end_object();
  return json.take();
}

}  // namespace tarnvell::core
