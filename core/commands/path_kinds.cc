#include "core/commands/path_kinds.h"

#include <sys/stat.h>

#include <cerrno>

#include "core/commands/verify_commands.h"

namespace tarnvell::core {
namespace {

// What the file system says the path names, links followed. Only a name that is not there is
// missing: a path that exists but refuses to be examined is reported as such, not as absent.
std::string_view examined_kind(const std::string& path) {
  struct stat info {};

  if (::stat(path.c_str(), &info) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? "missing" : "unreadable";
  }
  if (S_ISREG(info.st_mode)) {
    return "file";
  }
  return S_ISDIR(info.st_mode) ? "folder" : "other";
}

}  // namespace

std::string_view path_kind(const std::string& path) {
  const std::string_view kind = examined_kind(path);
  // Only a file with a list's name is opened and read (is_checksum_list_file asks the name first).
  if (kind == "file" && is_checksum_list_file(path)) {
    return "checksumList";
  }
  return kind;
}

std::string path_kinds_json(std::span<const std::string> paths) {
  std::string out = "[";
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (i > 0) {
      out += ',';
    }
    out += '"';
    out += path_kind(paths[i]);
    out += '"';
  }
  out += ']';
  return out;
}

}  // namespace tarnvell::core
