// classify_paths: what each dropped path names, so the page can send a single regular file to the
// File page and anything else (a folder, several items) to the many-files page. Links are
// followed. Examines the file system: call it on a worker thread.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tarnvell::core {

// "file", "folder", "other" (a FIFO, socket or device), "missing" (nothing there) or "unreadable"
// (it cannot be examined: a folder on the way the user may not enter, say).
std::string_view path_kind(const std::string& path);

// A JSON array of path_kind, one per path, in order.
std::string path_kinds_json(std::span<const std::string> paths);

}  // namespace tarnvell::core
