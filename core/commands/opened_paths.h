// The paths the program was asked to open (its command line, or a later launch that handed its
// paths to this window), kept until the page takes them. The shell's "open-paths" event only
// tells the page that paths wait: a page still loading, or reloading, misses events, so it asks
// once it listens (take_opened_paths) and again on every event, and nothing is lost or opened
// twice. Each path is answered with what it names (path_kinds.h), so the page routes it without
// asking again.
//
// Thread-safe. A newer launch replaces paths not yet taken, as a new choice replaces the old.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tarnvell::core {

class OpenedPaths {
 public:
  // Keeps `paths` (bytes, as the file system names them) and answers the event's payload.
  std::string offer(std::vector<std::string> paths);

  // take_opened_paths: {"paths": [{"path": ..., "kind": ...}, ...]}, the paths in page form and
  // their path_kind, or null when nothing waits. Examines the file system outside the lock: call
  // it on a worker thread.
  std::string take_json();

 private:
  std::mutex mutex_;
  std::optional<std::vector<std::string>> waiting_;
};

}  // namespace tarnvell::core
