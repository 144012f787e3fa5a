#include "core/commands/opened_paths.h"

#include <utility>

#include "core/commands/path_kinds.h"
#include "tarnvell/json_writer.h"
#include "tarnvell/page_path.h"

namespace tarnvell::core {

std::string OpenedPaths::offer(std::vector<std::string> paths) {
  const size_t count = paths.size();
  {
    std::lock_guard lock(mutex_);
    waiting_ = std::move(paths);
  }
  JsonWriter json;
  json.begin_object().key("count").number(count).end_object();
  return json.take();
}

std::string OpenedPaths::take_json() {
  std::optional<std::vector<std::string>> taken;
  {
    std::lock_guard lock(mutex_);
    taken.swap(waiting_);
  }
  if (!taken) {
    return "null";
  }
  JsonWriter json;
  json.begin_object().key("paths").begin_array();
  for (const std::string& path : *taken) {
    json.begin_object();
    json.key("path").string(encode_page_path(path));
    json.key("kind").string(path_kind(path));
    json.end_object();
  }
  json.end_array().end_object();
  return json.take();
}

}  // namespace tarnvell::core
