// The Caja extension (libcaja-extension, Caja 1.26): Tarnvell's items in the context menu of a
// selection, the same items with the same command lines as in Nautilus and Thunar
// (core/filemanager/menu_model.h). Caja calls the provider on its main thread; nothing here reads
// the disk or blocks.
#include <gio/gio.h>
#include <glib-object.h>
#include <libcaja-extension/caja-extension-types.h>
#include <libcaja-extension/caja-file-info.h>
#include <libcaja-extension/caja-menu-provider.h>
#include <libcaja-extension/caja-menu.h>

#include <exception>
#include <vector>

#include "filemanager/extension_support.h"

namespace {

using namespace tarnvell;

GList* get_file_items(CajaMenuProvider*, GtkWidget*, GList* files) {
  std::vector<core::SelectedItem> selection;
  try {
    for (GList* node = files; node != nullptr; node = node->next) {
      auto* info = CAJA_FILE_INFO(node->data);
      g_autoptr(GFile) location = caja_file_info_get_location(info);
      g_autofree char* scheme = caja_file_info_get_uri_scheme(info);
      selection.push_back(filemanager::selected_item(location, scheme != nullptr ? scheme : "",
                                                     caja_file_info_get_file_type(info),
                                                     caja_file_info_is_directory(info)));
    }
  } catch (const std::exception&) {
    return nullptr;  // no memory for a menu: Caja shows its own items without ours
  }
  return filemanager::menu_items(
      selection, [](const char* name, const char* label, const char* tip, const char* icon) {
        return G_OBJECT(caja_menu_item_new(name, label, tip, icon));
      });
}

void menu_provider_init(CajaMenuProviderIface* iface) { iface->get_file_items = get_file_items; }

struct TarnvellCajaProvider {
  GObject parent_instance;
};

struct TarnvellCajaProviderClass {
  GObjectClass parent_class;
};

G_DEFINE_DYNAMIC_TYPE_EXTENDED(TarnvellCajaProvider, tarnvell_caja_provider, G_TYPE_OBJECT, 0,
                               G_IMPLEMENT_INTERFACE_DYNAMIC(CAJA_TYPE_MENU_PROVIDER,
                                                             menu_provider_init))

void tarnvell_caja_provider_init(TarnvellCajaProvider*) {}

void tarnvell_caja_provider_class_init(TarnvellCajaProviderClass*) {}

void tarnvell_caja_provider_class_finalize(TarnvellCajaProviderClass*) {}

GType provider_types[1];

}  // namespace

extern "C" {

G_MODULE_EXPORT void caja_module_initialize(GTypeModule* module) {
  tarnvell_caja_provider_register_type(module);
  provider_types[0] = tarnvell_caja_provider_get_type();
}

G_MODULE_EXPORT void caja_module_shutdown(void) {}

G_MODULE_EXPORT void caja_module_list_types(const GType** types, int* num_types) {
  *types = provider_types;
  *num_types = G_N_ELEMENTS(provider_types);
}

}  // extern "C"
