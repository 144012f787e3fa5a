/*
 * Decides the context menu entries from what the file manager reports about a selection, without
 * touching the disk. menu_entries checks every item with usable, chooses calculate or verify, adds
 * compare for a same-kind pair, and builds each command line with program_with. menu_entry_id
 * names the items.
 */
#include "core/filemanager/menu_model.h"

#include <algorithm>

#include "core/checksums/checksum_list.h"

namespace tarnvell::core {
namespace {

// Only '/' separates parts: "dir/SHA256SUMS" gives "SHA256SUMS", and a path without a slash is
// returned whole.
std::string_view file_name(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool usable(const SelectedItem& item) {
  return item.local && !item.path.empty() && item.kind != ItemKind::other;
}

// Options go between the program name and the paths, e.g. {"tarnvell","--compare","/a","/b"}.
std::vector<std::string> program_with(std::span<const SelectedItem> selection,
                                      std::initializer_list<std::string_view> options = {}) {
  std::vector<std::string> argv{std::string(PROGRAM_NAME)};
  for (const std::string_view option : options) {
    argv.emplace_back(option);
  }
  for (const SelectedItem& item : selection) {
    argv.push_back(item.path);
  }
  return argv;
}

}  // namespace

std::vector<MenuEntry> menu_entries(std::span<const SelectedItem> selection) {
  // One unusable item empties the whole menu, not just its own entry.
  if (selection.empty() || !std::all_of(selection.begin(), selection.end(), usable)) {
    return {};
  }
  // Only a single file is tested by name; a folder or several files always get calculate.
  const bool lone_list = selection.size() == 1 && selection.front().kind == ItemKind::file &&
                         is_checksum_list_name(file_name(selection.front().path));
  std::vector<MenuEntry> entries;
  // A lone list would open the Verify page either way: one item for it is enough.
  if (!lone_list) {
    entries.push_back({MenuCommand::calculate, program_with(selection)});
  } else {
    entries.push_back({MenuCommand::verify, program_with(selection)});
  }
  // Two files or two folders get compare, but a file and a folder do not; e.g. two files give
  // calculate, then compare.
  if (selection.size() == 2 && selection[0].kind == selection[1].kind) {
    entries.push_back({MenuCommand::compare, program_with(selection, {"--compare"})});
  }
  return entries;
}

std::string_view menu_entry_id(MenuCommand command) {
  switch (command) {
    case MenuCommand::calculate:
      return "Tarnvell::calculate-hashes";
    case MenuCommand::verify:
      return "Tarnvell::verify-checksums";
    case MenuCommand::compare:
      return "Tarnvell::compare";
  }
  // Reached only for a value outside the enum's three named commands.
  return "Tarnvell::unknown";
}

}  // namespace tarnvell::core
