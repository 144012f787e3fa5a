/*
 * Gathers offered paths under a mutex, with no duplicates and in arrival order, and stamps the
 * time of each offer. A take hands them all out once offers have paused for quiet_, or once
 * LONGEST_WAIT has passed. take_json then labels each path outside the lock.
 */
#include "core/commands/opened_paths.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "core/commands/path_kinds.h"
#include "tarnvell/json_writer.h"
#include "tarnvell/page_path.h"

namespace tarnvell::core {

std::string OpenedPaths::offer(std::vector<std::string> paths) {
  std::size_t count = 0;
  {
    const std::lock_guard lock(mutex_);
    for (std::string& path : paths) {
      if (std::find(waiting_.begin(), waiting_.end(), path) == waiting_.end()) {
        waiting_.push_back(std::move(path));
      }
    }
    last_offer_ = Clock::now();
    count = waiting_.size();
  }
  JsonWriter json;
  json.begin_object().key("count").number(count).end_object();
  return json.take();
}

std::vector<std::string> OpenedPaths::take_when_quiet() {
  // The deadline is fixed once, when the take starts, so a steady stream of offers cannot hold the
  // take back past it.
  const Clock::time_point give_up = Clock::now() + LONGEST_WAIT;
  std::unique_lock lock(mutex_);
  while (!waiting_.empty()) {
    const Clock::time_point now = Clock::now();
    const Clock::time_point quiet_from = last_offer_ + quiet_;
    if (now >= quiet_from || now >= give_up) {
      return std::exchange(waiting_, {});
    }
    // The lock is dropped while sleeping so that offer can still add paths and move last_offer_.
    // Example: quiet_ is 300 ms, an offer comes at t=0, and a take at t=100 sleeps 200 ms. A new
    // offer at t=250 moves quiet_from to t=550.
    lock.unlock();
    std::this_thread::sleep_for(std::min(quiet_from, give_up) - now);
    lock.lock();
  }
  return {};
}

std::string OpenedPaths::take_json() {
  const std::vector<std::string> taken = take_when_quiet();
  if (taken.empty()) {
    return "null";
  }
  JsonWriter json;
  json.begin_object().key("paths").begin_array();
  for (const std::string& path : taken) {
    json.begin_object();
    json.key("path").string(encode_page_path(path));
    json.key("kind").string(path_kind(path));
    json.end_object();
  }
  json.end_array().end_object();
  return json.take();
}

}  // namespace tarnvell::core
