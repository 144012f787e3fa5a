#include "core/commands/path_kinds.h"

#include "core/commands/verify_commands.h"
#include "tarnvell/file_system.h"
#include "tarnvell/json_writer.h"

namespace tarnvell::core {
namespace {

// What the file system says the path names, links followed, in the page's words.
std::string_view examined_kind(const std::string& path) {
  switch (examine_path(path).kind) {
    case PathKind::regular_file:
      return "file";
    case PathKind::folder:
      return "folder";
    case PathKind::missing:
      return "missing";
    case PathKind::unreadable:
      return "unreadable";
    case PathKind::link:
    case PathKind::special:
      break;
  }
  return "other";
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
  JsonWriter json;
  json.begin_array();
  for (const std::string& path : paths) {
    json.string(path_kind(path));
  }
  json.end_array();
  return json.take();
}

}  // namespace tarnvell::core
