#include "core/commands/drop_event_json.h"

#include <nlohmann/json.hpp>

#include "tarnvell/page_path.h"

namespace tarnvell::core {
namespace {

using nlohmann::ordered_json;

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
  return "over";
}

bool carries_paths(shell::DropEvent::Type type) {
  return type == shell::DropEvent::Type::Enter || type == shell::DropEvent::Type::Drop;
}

}  // namespace

Result<std::string> drop_event_json(const shell::DropEvent& event) {
  ordered_json payload;
  payload["type"] = type_name(event.type);
  if (carries_paths(event.type)) {
    ordered_json paths = ordered_json::array();
    for (const std::string& path : event.paths) {
      paths.push_back(encode_page_path(path));
    }
    payload["paths"] = std::move(paths);
  }
  return payload.dump();
}

}  // namespace tarnvell::core
