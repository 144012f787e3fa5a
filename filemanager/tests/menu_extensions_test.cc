// The Thunar and Caja extensions as their file managers meet them: each shared object loaded with
// GModule, its types registered through the file manager's plugin or GTypeModule, and its menu
// provider called with the file infos of a harness that describes a few paths as the file manager
// does. One harness type serves both: it implements ThunarxFileInfo and CajaFileInfo alike.
#include <gio/gio.h>
#include <glib-object.h>
#include <gmodule.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

extern "C" {
#include <libcaja-extension/caja-file-info.h>
#include <libcaja-extension/caja-menu-provider.h>
#include <libcaja-extension/caja-menu.h>
#include <thunarx/thunarx.h>
}

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/testing/fakes.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using tarnvell::core::testing::TempDir;
using tarnvell::core::testing::write_file;

// ---- One file info for both file managers ----------------------------------------------------

struct HarnessInfo {
  // Must stay the first member: harness() and the GObject casts read an instance pointer as this
  // struct, which holds only while the GObject header sits at offset zero.
  GObject parent_instance;
  // Owned by the instance: Selection stores a g_strdup'd copy and harness_info_finalize frees it.
  char* uri;
  // Thunar reads this through the GFileInfo that thunar_file_info builds, Caja through
  // caja_file_type.
  GFileType type;
  gboolean is_directory;
};

struct HarnessInfoClass {
  GObjectClass parent_class;
};

// Both interfaces hand the instance back as their own interface pointer; this cast is sound only
// because every instance they see is a HarnessInfo made by Selection.
HarnessInfo* harness(gpointer info) { return reinterpret_cast<HarnessInfo*>(info); }

template <class Info>
char* get_uri_scheme(Info* info) {
  return g_uri_parse_scheme(harness(info)->uri);
}

template <class Info>
GFile* get_location(Info* info) {
  // A new GFile on each call, owned by the caller.
  return g_file_new_for_uri(harness(info)->uri);
}

template <class Info>
gboolean is_directory(Info* info) {
  return harness(info)->is_directory;
}

template <class Info>
char* get_name(Info* info) {
  g_autoptr(GFile) file = g_file_new_for_uri(harness(info)->uri);
  return g_file_get_basename(file);
}

template <class Info>
char* get_uri(Info* info) {
  // Duplicated because the caller frees the string it gets.
  return g_strdup(harness(info)->uri);
}

// Thunarx asks for a GFileInfo; this one carries only the file type, so any other attribute an
// extension queries on it is unset.
GFileInfo* thunar_file_info(ThunarxFileInfo* info) {
  GFileInfo* details = g_file_info_new();
  g_file_info_set_file_type(details, harness(info)->type);
  return details;
}

void thunar_iface_init(ThunarxFileInfoIface* iface) {
  iface->get_uri_scheme = get_uri_scheme<ThunarxFileInfo>;
  iface->get_location = get_location<ThunarxFileInfo>;
  iface->is_directory = is_directory<ThunarxFileInfo>;
  iface->get_name = get_name<ThunarxFileInfo>;
  iface->get_uri = get_uri<ThunarxFileInfo>;
  iface->get_file_info = thunar_file_info;
}

GFileType caja_file_type(CajaFileInfo* info) { return harness(info)->type; }

// No harness item is ever reported as deleted.
gboolean caja_is_gone(CajaFileInfo*) { return FALSE; }

void caja_iface_init(CajaFileInfoIface* iface) {
  iface->get_uri_scheme = get_uri_scheme<CajaFileInfo>;
  iface->get_location = get_location<CajaFileInfo>;
  iface->is_directory = is_directory<CajaFileInfo>;
  iface->get_name = get_name<CajaFileInfo>;
  iface->get_uri = get_uri<CajaFileInfo>;
  iface->get_file_type = caja_file_type;
  iface->is_gone = caja_is_gone;
}

// One GType implements both file-info interfaces, so the same Selection serves the Thunar and the
// Caja provider in the typed tests below.
G_DEFINE_TYPE_WITH_CODE(HarnessInfo, harness_info, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(THUNARX_TYPE_FILE_INFO, thunar_iface_init)
                            G_IMPLEMENT_INTERFACE(CAJA_TYPE_FILE_INFO, caja_iface_init))

void harness_info_finalize(GObject* object) {
  g_free(harness(object)->uri);
  // Chaining up lets GObject release the instance itself once the URI is freed.
  G_OBJECT_CLASS(harness_info_parent_class)->finalize(object);
}

// Nothing to set here: Selection fills the fields right after g_object_new.
void harness_info_init(HarnessInfo*) {}

void harness_info_class_init(HarnessInfoClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = harness_info_finalize;
}

struct Item {
  std::string uri;
  GFileType type = G_FILE_TYPE_REGULAR;
  bool is_directory = false;
};

Item file_at(const fs::path& path) {
  g_autofree char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  return {uri, G_FILE_TYPE_REGULAR, false};
}

Item folder_at(const fs::path& path) {
  g_autofree char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  return {uri, G_FILE_TYPE_DIRECTORY, true};
}

// Holds one reference to each info, in item order; list() lends the list without passing
// ownership, and copying is deleted so the references are dropped exactly once.
class Selection {
 public:
  explicit Selection(const std::vector<Item>& items) {
    for (const Item& item : items) {
      auto* info = harness(g_object_new(harness_info_get_type(), nullptr));
      info->uri = g_strdup(item.uri.c_str());
      info->type = item.type;
      info->is_directory = item.is_directory;
      // Order matters: a provider's menu and the paths that Compare passes on follow the
      // selection's order.
      list_ = g_list_append(list_, info);
    }
  }

  // Drops this list's references; a provider that took its own keeps that info alive.
  ~Selection() { g_list_free_full(list_, g_object_unref); }

  Selection(const Selection&) = delete;
  Selection& operator=(const Selection&) = delete;

  GList* list() const { return list_; }

 private:
  GList* list_ = nullptr;
};

// ---- A module loader that is Thunar's provider plugin too --------------------------------------

struct HarnessModule {
  GTypeModule parent_instance;
  // Backs both the ThunarxProviderPlugin resident accessors and the overridden "resident"
  // property, so either route reads and writes the same flag.
  gboolean resident;
};

struct HarnessModuleClass {
  GTypeModuleClass parent_class;
};

gboolean plugin_get_resident(const ThunarxProviderPlugin* plugin) {
  // Thunarx passes the plugin as its own interface pointer; it is the HarnessModule itself, hence
  // the cast.
  return reinterpret_cast<const HarnessModule*>(plugin)->resident;
}

void plugin_set_resident(ThunarxProviderPlugin* plugin, gboolean resident) {
  reinterpret_cast<HarnessModule*>(plugin)->resident = resident;
}

GType plugin_register_type(ThunarxProviderPlugin* plugin, GType parent, const char* name,
                           const GTypeInfo* info, GTypeFlags flags) {
  // Forwarding to the GTypeModule makes the types the extension registers through the plugin
  // belong to this module.
  return g_type_module_register_type(G_TYPE_MODULE(plugin), parent, name, info, flags);
}

void plugin_add_interface(ThunarxProviderPlugin* plugin, GType type, GType iface,
                          const GInterfaceInfo* info) {
  g_type_module_add_interface(G_TYPE_MODULE(plugin), type, iface, info);
}

void plugin_iface_init(ThunarxProviderPluginIface* iface) {
  iface->get_resident = plugin_get_resident;
  iface->set_resident = plugin_set_resident;
  iface->register_type = plugin_register_type;
  iface->add_interface = plugin_add_interface;
}

// One object is both a GTypeModule and a ThunarxProviderPlugin, so load_provider can pass the same
// pointer to the Thunar and the Caja initialize functions.
G_DEFINE_TYPE_WITH_CODE(HarnessModule, harness_module, G_TYPE_TYPE_MODULE,
                        G_IMPLEMENT_INTERFACE(THUNARX_TYPE_PROVIDER_PLUGIN, plugin_iface_init))

gboolean harness_module_load(GTypeModule*) { return TRUE; }

void harness_module_unload(GTypeModule*) {}

void harness_module_init(HarnessModule*) {}

// GObject reserves property id 0, so the only property starts at 1.
enum { PROP_RESIDENT = 1 };

// The property id is not checked because "resident" is the only property.
void harness_module_get_property(GObject* object, guint, GValue* value, GParamSpec*) {
  g_value_set_boolean(value, reinterpret_cast<HarnessModule*>(object)->resident);
}

void harness_module_set_property(GObject* object, guint, const GValue* value, GParamSpec*) {
  reinterpret_cast<HarnessModule*>(object)->resident = g_value_get_boolean(value);
}

void harness_module_class_init(HarnessModuleClass* klass) {
  G_TYPE_MODULE_CLASS(klass)->load = harness_module_load;
  G_TYPE_MODULE_CLASS(klass)->unload = harness_module_unload;
  G_OBJECT_CLASS(klass)->get_property = harness_module_get_property;
  G_OBJECT_CLASS(klass)->set_property = harness_module_set_property;
  // The ThunarxProviderPlugin interface declares a "resident" property that every implementer must
  // install; overriding maps it onto PROP_RESIDENT.
  g_object_class_override_property(G_OBJECT_CLASS(klass), PROP_RESIDENT, "resident");
}

// Loads `path`, registers its types through `initialize`, and makes its one provider.
GObject* load_provider(const char* path, const char* initialize, const char* list_types) {
  // G_MODULE_BIND_LOCAL keeps the extension's symbols out of the global namespace, so they are
  // reached only through g_module_symbol; the module is never closed, so its types stay valid for
  // the whole process.
  GModule* module = g_module_open(path, G_MODULE_BIND_LOCAL);
  EXPECT_NE(module, nullptr) << g_module_error();
  gpointer initialize_function = nullptr;
  gpointer list_function = nullptr;
  EXPECT_TRUE(g_module_symbol(module, initialize, &initialize_function));
  EXPECT_TRUE(g_module_symbol(module, list_types, &list_function));
  auto* type_module = G_TYPE_MODULE(g_object_new(harness_module_get_type(), nullptr));
  // Taken before initialize and never released, so the module counts as loaded while the extension
  // registers its types and is never unloaded afterwards.
  g_type_module_use(type_module);
  reinterpret_cast<void (*)(GTypeModule*)>(initialize_function)(type_module);
  const GType* types = nullptr;
  int count = 0;
  // list_types points `types` at the extension's own array and sets `count`; only types[0] is
  // instantiated, hence the check that there is exactly one.
  reinterpret_cast<void (*)(const GType**, int*)>(list_function)(&types, &count);
  EXPECT_EQ(count, 1);
  // The instance is never unreferenced; it lives as long as the process.
  return static_cast<GObject*>(g_object_new(types[0], nullptr));
}

struct Thunar {
  static GObject* provider() {
    // A function-local static loads each module once per process, shared by every typed test; a
    // second load would register the same type names again.
    static GObject* made = load_provider(TARNVELL_THUNAR_MODULE, "thunar_extension_initialize",
                                         "thunar_extension_list_types");
    return made;
  }

  // Thunar's wrapper wants the window the menu belongs to, which needs a display; the provider's
  // own method, which the wrapper calls after that check, gets none, as the extension ignores it.
  static GList* items(GList* files) {
    auto* menu_provider = THUNARX_MENU_PROVIDER(provider());
    return THUNARX_MENU_PROVIDER_GET_IFACE(menu_provider)
        ->get_file_menu_items(menu_provider, nullptr, files);
  }

  // Emits the item's "activate" signal, which the extension handles by starting a program.
  static void activate(gpointer item) { thunarx_menu_item_activate(THUNARX_MENU_ITEM(item)); }
};

struct Caja {
  static GObject* provider() {
    static GObject* made =
        load_provider(TARNVELL_CAJA_MODULE, "caja_module_initialize", "caja_module_list_types");
    return made;
  }

  static GList* items(GList* files) {
    return caja_menu_provider_get_file_items(CAJA_MENU_PROVIDER(provider()), nullptr, files);
  }

  static void activate(gpointer item) { caja_menu_item_activate(CAJA_MENU_ITEM(item)); }
};

// Compared by name and label, so a case checks both which item appears and its translation.
struct MenuItem {
  std::string name;
  std::string label;

  bool operator==(const MenuItem&) const = default;
};

// Found by gtest through argument-dependent lookup, so a failing vector prints readable items.
void PrintTo(const MenuItem& item, std::ostream* out) { *out << item.name << " " << item.label; }

template <class FileManager>
class MenuExtension : public ::testing::Test {
 protected:
  // LANGUAGE takes precedence over the locale variables in gettext lookups; it is set again for
  // each test because OffersTheSameItemsAsNautilus leaves it at "ja".
  void SetUp() override { g_setenv("LANGUAGE", "en", TRUE); }

  // The selection outlives the provider call but is freed on return, so the items have to be read
  // here, through the "name" and "label" properties both libraries' menu items have.
  std::vector<MenuItem> menu_for(const std::vector<Item>& items) {
    Selection selection(items);
    GList* made = FileManager::items(selection.list());
    std::vector<MenuItem> described;
    for (GList* node = made; node != nullptr; node = node->next) {
      g_autofree char* name = nullptr;
      g_autofree char* label = nullptr;
      // g_object_get hands back copies, which g_autofree frees after they are copied into the
      // vector.
      g_object_get(node->data, "name", &name, "label", &label, nullptr);
      described.push_back({name, label});
    }
    // Frees the list and drops the reference held on each item.
    g_list_free_full(made, g_object_unref);
    return described;
  }

  TempDir dir_;
};

using FileManagers = ::testing::Types<Thunar, Caja>;
TYPED_TEST_SUITE(MenuExtension, FileManagers);

TYPED_TEST(MenuExtension, OffersTheSameItemsAsNautilus) {
  const fs::path& dir = this->dir_.path();
  write_file(dir / "x.iso", "iso");
  write_file(dir / "y.iso", "iso");
  // Written empty: the "a checksum list" case expects Verify for it all the same.
  write_file(dir / "SHA256SUMS", "");
  fs::create_directories(dir / "photos");
  fs::create_directories(dir / "music");
  const MenuItem calculate{"Tarnvell::calculate-hashes", "Calculate Hashes"};
  const MenuItem verify{"Tarnvell::verify-checksums", "Verify Checksums"};
  const MenuItem compare{"Tarnvell::compare", "Compare"};

  struct Case {
    const char* what;
    std::vector<Item> items;
    std::vector<MenuItem> expected;
  };

  // Compare joins Calculate only for two items of one kind, a file with a folder gives Calculate
  // alone, and a non-file URI gives nothing.
  const Case cases[] = {
      {"one file", {file_at(dir / "x.iso")}, {calculate}},
      {"a checksum list", {file_at(dir / "SHA256SUMS")}, {verify}},
      {"two files", {file_at(dir / "x.iso"), file_at(dir / "y.iso")}, {calculate, compare}},
      {"two folders", {folder_at(dir / "photos"), folder_at(dir / "music")}, {calculate, compare}},
      {"a mix", {file_at(dir / "x.iso"), folder_at(dir / "photos")}, {calculate}},
      {"a remote item", {{"sftp://host/srv/x.iso", G_FILE_TYPE_REGULAR, false}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(this->menu_for(c.items), c.expected);
  }
  // Switched after the loop: the Japanese label proves the extension looks the text up at each
  // call rather than once at load.
  g_setenv("LANGUAGE", "ja", TRUE);
  EXPECT_EQ(this->menu_for({file_at(dir / "x.iso")}),
            (std::vector<MenuItem>{{"Tarnvell::calculate-hashes", "ハッシュを計算"}}));
}

TYPED_TEST(MenuExtension, ActivatingCompareStartsTarnvellWithBothPaths) {
  const fs::path& dir = this->dir_.path();
  const fs::path bin = dir / "bin";
  fs::create_directories(bin);
  // The script writes its arguments, a NUL after each, to argv.new and only then renames it, so
  // the poll below never reads a half-written record.
  write_file(bin / "tarnvell",
             "#!/bin/sh\nout=\"$(dirname \"$0\")/argv\"\nprintf '%s\\0' \"$@\" > \"$out.new\"\n"
             "mv \"$out.new\" \"$out\"\n");
  // The script must be executable for the extension to start it.
  fs::permissions(bin / "tarnvell", fs::perms::owner_all);
  // Falls back to a default when PATH is unset, both for the prepended value and for the restore
  // below.
  const std::string path = g_getenv("PATH") != nullptr ? g_getenv("PATH") : "/usr/bin:/bin";
  // Prepending the script's folder makes it the first "tarnvell" found on PATH.
  g_setenv("PATH", (bin.native() + ":" + path).c_str(), TRUE);
  fs::create_directories(dir / "a");
  fs::create_directories(dir / "b c");

  Selection selection({folder_at(dir / "a"), folder_at(dir / "b c")});
  GList* items = TypeParam::items(selection.list());
  ASSERT_EQ(g_list_length(items), 2u);
  // Index 1 is Compare, since two folders yield Calculate then Compare.
  TypeParam::activate(g_list_nth_data(items, 1));
  g_list_free_full(items, g_object_unref);
  // Restored once activate has returned, so the test relies on the program being looked up during
  // activate.
  g_setenv("PATH", path.c_str(), TRUE);

  // The program runs on its own, so its record is polled for every 20 ms, for up to 20 seconds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!fs::exists(bin / "argv") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The "s" literals keep the embedded NULs; the "b c" folder must arrive as one argument, its
  // space intact.
  const std::string expected =
      "--compare\0"s + (dir / "a").native() + "\0"s + (dir / "b c").native() + "\0"s;
  EXPECT_EQ(tarnvell::core::testing::read_file(bin / "argv"), expected);
}

}  // namespace
