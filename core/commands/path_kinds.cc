#include "core/commands/path_kinds.h"

#include <sys/stat.h>

#include "tarnvell/json_writer.h"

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
  JsonWriter json;
  json.begin_array();
  for (const std::string& path : paths) {
    json.string(path_kind(path));
  }
  json.end_array();
  return json.take();
}

}  // namespace tarnvell::core
