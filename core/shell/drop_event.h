// What the shell reports while files are dragged over the window, as a neutral value: the
// command layer encodes it for the page, so the shell writes no JSON of its own.
#pragma once

#include <string>
#include <vector>

namespace tarnvell::shell {

struct DropEvent {
  // Enter and Drop carry the dragged files; Over and Leave carry none.
  enum class Type { Enter, Over, Drop, Leave };

  Type type = Type::Over;
  // Local paths exactly as the file system names them (g_filename_from_uri): bytes, not
  // necessarily UTF-8. Items that are not local files are left out.
  std::vector<std::string> paths;
};

}  // namespace tarnvell::shell
