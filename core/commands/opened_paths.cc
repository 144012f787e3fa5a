#include "core/commands/opened_paths.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "core/commands/path_kinds.h"
#include "tarnvell/json_writer.h"
#include "tarnvell/page_path.h"

namespace tarnvell::core {

std::string OpenedPaths::offer(std::vector<std::string> paths, OpenedFor purpose) {
  std::size_t count = 0;
  {
    const std::lock_guard lock(mutex_);
    if (purpose == OpenedFor::comparing) {
      // Both, in their order, even when they are one path: comparing a file with itself is asked.
      waiting_ = Waiting{std::move(paths), purpose};
    } else {
      if (waiting_.purpose == OpenedFor::comparing) {
        waiting_ = Waiting{};
      }
      std::vector<std::string>& waiting = waiting_.paths;
      for (std::string& path : paths) {
        if (std::find(waiting.begin(), waiting.end(), path) == waiting.end()) {
          waiting.push_back(std::move(path));
        }
      }
    }
    last_offer_ = Clock::now();
    count = waiting_.paths.size();
  }
  JsonWriter json;
  json.begin_object().key("count").number(count).end_object();
  return json.take();
}

OpenedPaths::Waiting OpenedPaths::take_when_quiet() {
  const Clock::time_point give_up = Clock::now() + LONGEST_WAIT;
  std::unique_lock lock(mutex_);
  while (!waiting_.paths.empty()) {
    const Clock::time_point now = Clock::now();
    const Clock::time_point quiet_from = last_offer_ + quiet_;
    if (now >= quiet_from || now >= give_up) {
      return std::exchange(waiting_, {});
    }
    lock.unlock();
    std::this_thread::sleep_for(std::min(quiet_from, give_up) - now);
    lock.lock();
  }
  return {};
}

std::string OpenedPaths::take_json() {
  const Waiting taken = take_when_quiet();
  if (taken.paths.empty()) {
    return "null";
  }
  JsonWriter json;
  json.begin_object().key("paths").begin_array();
  for (const std::string& path : taken.paths) {
    json.begin_object();
    json.key("path").string(encode_page_path(path));
    json.key("kind").string(path_kind(path));
    json.end_object();
  }
  json.end_array();
  if (taken.purpose == OpenedFor::comparing) {
    json.key("compare").boolean(true);
  }
  json.end_object();
  return json.take();
}

}  // namespace tarnvell::core
