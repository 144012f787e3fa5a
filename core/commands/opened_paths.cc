#include "core/commands/opened_paths.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "core/commands/path_kinds.h"
#include "tarnvell/page_path.h"

namespace tarnvell::core {

std::string OpenedPaths::offer(std::vector<std::string> paths) {
  const size_t count = paths.size();
  {
    std::lock_guard lock(mutex_);
    waiting_ = std::move(paths);
  }
  nlohmann::ordered_json payload;
  payload["count"] = count;
  return payload.dump();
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
  nlohmann::ordered_json paths = nlohmann::ordered_json::array();
  for (const std::string& path : *taken) {
    nlohmann::ordered_json named;
    named["path"] = encode_page_path(path);
    named["kind"] = std::string(path_kind(path));
    paths.push_back(std::move(named));
  }
  nlohmann::ordered_json answer;
  answer["paths"] = std::move(paths);
  return answer.dump();
}

}  // namespace tarnvell::core
