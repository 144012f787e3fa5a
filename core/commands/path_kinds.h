// What a path names, as the page routes it: a single regular file to the File page, a checksum
// list to the Verify page, a folder (or several items) to the many-files page. classify_paths
// answers it for a drop and take_opened_paths for the paths the program was asked to open, so both
// reach their page on the same word. Links are followed. Examines the file system and may read a
// file's first bytes: call it on a worker thread.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tarnvell::core {

// "file", "folder", "checksumList" (a regular file that reads as one: is_checksum_list_file),
// "other" (a FIFO, socket or device), "missing" (nothing by that name) or "unreadable" (there,
// but it cannot be examined: a folder on the way refuses the search, a loop of links...).
std::string_view path_kind(const std::string& path);

// A JSON array of path_kind, one per path, in order.
std::string path_kinds_json(std::span<const std::string> paths);

}  // namespace tarnvell::core
