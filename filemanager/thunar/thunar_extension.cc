// The Thunar extension (thunarx-3, Thunar 4.18): Tarnvell's items in the context menu of a
// selection, the same items with the same command lines as in Nautilus and Caja
// (core/filemanager/menu_model.h). Thunar calls the provider on its main thread; nothing here reads
// the disk or blocks.
#include <gio/gio.h>
#include <glib-object.h>
#include <gtk/gtk.h>

// Some of its headers declare their functions without C linkage.
extern "C" {
#include <thunarx/thunarx.h>
}

#include <exception>
#include <vector>

#include "filemanager/extension_support.h"

namespace {

using namespace tarnvell;

GList* get_file_menu_items(ThunarxMenuProvider*, GtkWidget*, GList* files) {
  std::vector<core::SelectedItem> selection;
  try {
    for (GList* node = files; node != nullptr; node = node->next) {
      auto* info = THUNARX_FILE_INFO(node->data);
      g_autoptr(GFile) location = thunarx_file_info_get_location(info);
      g_autofree char* scheme = thunarx_file_info_get_uri_scheme(info);
      g_autoptr(GFileInfo) details = thunarx_file_info_get_file_info(info);
      selection.push_back(filemanager::selected_item(
          location, scheme != nullptr ? scheme : "",
          details != nullptr ? g_file_info_get_file_type(details) : G_FILE_TYPE_UNKNOWN,
          thunarx_file_info_is_directory(info)));
    }
  } catch (const std::exception&) {
    return nullptr;  // no memory for a menu: Thunar shows its own items without ours
  }
  return filemanager::menu_items(
      selection, [](const char* name, const char* label, const char* tip, const char* icon) {
        return G_OBJECT(thunarx_menu_item_new(name, label, tip, icon));
      });
}

void menu_provider_init(ThunarxMenuProviderIface* iface) {
  iface->get_file_menu_items = get_file_menu_items;
}

struct TarnvellThunarProvider {
  GObject parent_instance;
};

struct TarnvellThunarProviderClass {
  GObjectClass parent_class;
};

}  // namespace

// THUNARX_DEFINE_TYPE_WITH_CODE with its flags typed, which C++ wants.
THUNARX_DEFINE_TYPE_EXTENDED(TarnvellThunarProvider, tarnvell_thunar_provider, G_TYPE_OBJECT,
                             GTypeFlags{},
                             THUNARX_IMPLEMENT_INTERFACE(THUNARX_TYPE_MENU_PROVIDER,
                                                         menu_provider_init))

static void tarnvell_thunar_provider_init(TarnvellThunarProvider*) {}

static void tarnvell_thunar_provider_class_init(TarnvellThunarProviderClass*) {}

namespace {

GType provider_types[1];

}  // namespace

extern "C" {

G_MODULE_EXPORT void thunar_extension_initialize(ThunarxProviderPlugin* plugin) {
  // The module's types must stay registered: Thunar may not unload it.
  thunarx_provider_plugin_set_resident(plugin, TRUE);
  tarnvell_thunar_provider_register_type(plugin);
  provider_types[0] = tarnvell_thunar_provider_get_type();
}

G_MODULE_EXPORT void thunar_extension_shutdown(void) {}

G_MODULE_EXPORT void thunar_extension_list_types(const GType** types, gint* n_types) {
  *types = provider_types;
  *n_types = G_N_ELEMENTS(provider_types);
}

}  // extern "C"
