#include "filemanager/extension_support.h"

#include <glib.h>

#include <exception>

namespace tarnvell::filemanager {

core::SelectedItem selected_item(GFile* location, std::string_view scheme, GFileType type,
                                 bool is_directory) {
  core::SelectedItem item;
  item.local = scheme == "file";
  if (location != nullptr) {
    // A remote item may have a local path too (a FUSE mount of gvfs); `local` keeps it out.
    if (char* path = g_file_get_path(location)) {
      item.path = path;
      g_free(path);
    }
  }
  if (is_directory) {
    item.kind = core::ItemKind::folder;
  } else if (type == G_FILE_TYPE_REGULAR || type == G_FILE_TYPE_SYMBOLIC_LINK) {
    item.kind = core::ItemKind::file;
  }
  return item;
}

const core::FileManagerTexts& desktop_texts() {
  std::vector<std::string_view> languages;
  for (const char* const* name = g_get_language_names(); *name != nullptr; ++name) {
    languages.emplace_back(*name);
  }
  return core::texts_for_languages(languages);
}

namespace {

constexpr const char* ICON = "com.bramwick.tarnvell";

char** string_vector(const std::vector<std::string>& argv) {
  char** copy = g_new0(char*, argv.size() + 1);
  for (std::size_t i = 0; i < argv.size(); ++i) {
    copy[i] = g_strdup(argv[i].c_str());
  }
  return copy;
}

void start(char** argv) {
  GError* error = nullptr;
  // Without DO_NOT_REAP_CHILD GLib starts it through a short-lived child, so it never waits as a
  // zombie of the file manager.
  if (!g_spawn_async(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                     &error)) {
    g_warning("Tarnvell could not be started: %s", error->message);
    g_error_free(error);
  }
}

void on_activate(GObject*, gpointer argv) { start(static_cast<char**>(argv)); }

void free_argv(gpointer argv, GClosure*) { g_strfreev(static_cast<char**>(argv)); }

}  // namespace

void start_program(const std::vector<std::string>& argv) {
  g_auto(GStrv) copy = string_vector(argv);
  start(copy);
}

GList* menu_items(const std::vector<core::SelectedItem>& selection, const MakeMenuItem& make_item) {
  GList* items = nullptr;
  try {
    const core::FileManagerTexts& texts = desktop_texts();
    for (const core::MenuEntry& entry : core::menu_entries(selection)) {
      GObject* item = make_item(std::string(core::menu_entry_id(entry.command)).c_str(),
                                std::string(core::menu_label(texts, entry.command)).c_str(),
                                std::string(core::menu_tip(texts, entry.command)).c_str(), ICON);
      g_signal_connect_data(item, "activate", G_CALLBACK(on_activate), string_vector(entry.argv),
                            free_argv, GConnectFlags{});
      items = g_list_append(items, item);
    }
  } catch (const std::exception&) {
    // No memory for a menu: the file manager shows its own items without ours.
    g_list_free_full(items, g_object_unref);
    return nullptr;
  }
  return items;
}

}  // namespace tarnvell::filemanager
