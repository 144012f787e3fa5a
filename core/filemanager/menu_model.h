// The context menu the file managers' extensions offer for a selection, decided once here so that
// Nautilus, Thunar and Caja offer the same items with the same command lines:
//
//   Calculate Hashes  every selection of local files and folders but a lone checksum list:
//                     `tarnvell PATH...` (one file: the File page; several or a folder: Many files)
//   Verify Checksums  one file named as a checksum list is: `tarnvell LIST`
//   Compare           exactly two files or exactly two folders: `tarnvell --compare A B`
//
// A selection with anything that is not a local file or folder (a remote item, a device, a pipe)
// is offered nothing. Only what the file manager already knows is used: nothing is read from the
// disk. Pure functions, safe from any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnvell::core {

// The program the menu starts, found on PATH as the desktop finds it for the Nemo and Dolphin
// menus.
inline constexpr std::string_view PROGRAM_NAME = "tarnvell";

enum class ItemKind : std::uint8_t { file, folder, other };

// One selected item as the file manager describes it. `path` is the local path (bytes), empty for
// an item with none; `local` says its URI is a file:// one.
struct SelectedItem {
  bool local = false;
  std::string path;
  ItemKind kind = ItemKind::other;
};

enum class MenuCommand : std::uint8_t { calculate, verify, compare };

struct MenuEntry {
  MenuCommand command;
  std::vector<std::string> argv;  // the program's name first

  bool operator==(const MenuEntry&) const = default;
};

// The entries for `selection`, in menu order; none for an empty selection.
std::vector<MenuEntry> menu_entries(std::span<const SelectedItem> selection);

// The name the extensions give an entry's menu item: unique among all extensions' items.
std::string_view menu_entry_id(MenuCommand command);

}  // namespace tarnvell::core
