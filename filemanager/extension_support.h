// What the Nautilus, Thunar and Caja extensions do alike through GLib: describe a selected item for
// the menu model, pick the texts of the desktop's language, and start the program a menu item
// names. Main thread only (the file managers call their extensions there).
#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/filemanager/menu_model.h"
#include "core/filemanager/texts.h"

namespace tarnvell::filemanager {

// `scheme` is the item's URI scheme and `type` its file type, links followed, as the file manager
// knows them; `location` may be null.
core::SelectedItem selected_item(GFile* location, std::string_view scheme, GFileType type,
                                 bool is_directory);

// The texts in the language GLib takes for the desktop's (LANGUAGE, LC_ALL, LC_MESSAGES, LANG).
const core::FileManagerTexts& desktop_texts();

// Starts `argv` (its program found on PATH) without waiting for it; a failure to start is logged
// as a warning, since a menu item has nowhere else to say it.
void start_program(const std::vector<std::string>& argv);

// Makes one of the file manager's own menu items (a NautilusMenuItem, ThunarxMenuItem or
// CajaMenuItem: each has a name, a label, a tip and an icon, and an "activate" signal).
using MakeMenuItem =
    std::function<GObject*(const char* name, const char* label, const char* tip, const char* icon)>;

// The menu items for `selection` in the desktop's language, each starting its command line when
// activated; the caller owns the list and its items. Never throws: no memory, no items.
GList* menu_items(const std::vector<core::SelectedItem>& selection, const MakeMenuItem& make_item);

}  // namespace tarnvell::filemanager
