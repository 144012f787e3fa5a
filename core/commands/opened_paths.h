// The paths the program was asked to open (its command line, or a later launch that handed its
// paths to this window), kept until the page takes them. The shell's "open-paths" event only
// tells the page that paths wait: a page still loading, or reloading, misses events, so it asks
// once it listens (take_opened_paths) and again on every event, and nothing is lost or opened
// twice. Each path is answered with what it names (path_kinds.h), so the page routes it without
// asking again.
//
// A file manager may start one launch per selected item, a few milliseconds apart: paths offered
// before a take are all kept, in order, and a take waits until the launches have been quiet for a
// moment, so that such a burst reaches the page as one choice.
//
// Thread-safe.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace tarnvell::core {

class OpenedPaths {
 public:
  using Clock = std::chrono::steady_clock;

  // How long the launches must have been quiet before a take answers.
  static constexpr std::chrono::milliseconds QUIET{300};
  // A take never waits longer than this for the launches to fall quiet.
  static constexpr std::chrono::milliseconds LONGEST_WAIT{2000};

  explicit OpenedPaths(std::chrono::milliseconds quiet = QUIET) : quiet_(quiet) {}

  // Adds `paths` (bytes, as the file system names them) to those waiting, a path already waiting
  // only once, and answers the event's payload: how many wait now.
  std::string offer(std::vector<std::string> paths);

  // take_opened_paths: {"paths": [{"path": ..., "kind": ...}, ...]}, the paths in page form and
  // their path_kind, or null when nothing waits. May wait up to LONGEST_WAIT for a burst of
  // launches to end, and examines the file system outside the lock: call it on a worker thread.
  std::string take_json();

 private:
  // The waiting paths once the launches have been quiet for `quiet_`; empty when none wait.
  std::vector<std::string> take_when_quiet();

  const std::chrono::milliseconds quiet_;
  std::mutex mutex_;
  std::vector<std::string> waiting_;
  Clock::time_point last_offer_{};
};

}  // namespace tarnvell::core
