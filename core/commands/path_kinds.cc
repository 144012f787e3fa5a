#include "core/commands/path_kinds.h"

#include <sys/stat.h>

namespace tarnvell::core {

std::string_view path_kind(const std::string& path) {
  struct stat info {};

  if (::stat(path.c_str(), &info) != 0) {
    return "missing";
  }
  if (S_ISREG(info.st_mode)) {
    return "file";
  }
  return S_ISDIR(info.st_mode) ? "folder" : "other";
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
