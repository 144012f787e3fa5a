// The Nautilus extension as Nautilus meets it: the shared object loaded with GModule, its types
// registered through a GTypeModule, and its providers called with the NautilusFileInfo objects of
// a harness that describes a few paths the way Nautilus does (URI, file type, folder or not).
// No display is needed: the extension API of Nautilus 43 knows no widgets.
#include <gio/gio.h>
#include <glib-object.h>
#include <gmodule.h>
#include <gtest/gtest.h>

extern "C" {
#include <nautilus-extension.h>
}

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/testing/fakes.h"

namespace {

namespace fs = std::filesystem;
using tarnvell::core::testing::TempDir;
using tarnvell::core::testing::write_file;

// SHA-256 and MD5 of "abc" (FIPS 180-2 appendix B.1; RFC 1321 appendix A.5).
constexpr const char* SHA256_ABC =
    "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
constexpr const char* MD5_ABC = "900150983cd24fb0d6963f7d28e17f72";

// ---- The harness's NautilusFileInfo --------------------------------------------------------

struct HarnessFileInfo {
  // Must stay the first member so the GObject and NautilusFileInfo casts can read an instance as
  // this struct.
  GObject parent_instance;
  char* uri;
  GFileType type;
  gboolean is_directory;
};

struct HarnessFileInfoClass {
  GObjectClass parent_class;
};

// Each slot receives the instance as its NautilusFileInfo pointer; strings and GFiles it returns
// are newly made and owned by the caller.
char* info_get_uri(NautilusFileInfo* info) {
  return g_strdup(reinterpret_cast<HarnessFileInfo*>(info)->uri);
}

char* info_get_uri_scheme(NautilusFileInfo* info) {
  return g_uri_parse_scheme(reinterpret_cast<HarnessFileInfo*>(info)->uri);
}

char* info_get_name(NautilusFileInfo* info) {
  g_autoptr(GFile) file = g_file_new_for_uri(reinterpret_cast<HarnessFileInfo*>(info)->uri);
  return g_file_get_basename(file);
}

GFile* info_get_location(NautilusFileInfo* info) {
  return g_file_new_for_uri(reinterpret_cast<HarnessFileInfo*>(info)->uri);
}

GFileType info_get_file_type(NautilusFileInfo* info) {
  return reinterpret_cast<HarnessFileInfo*>(info)->type;
}

gboolean info_is_directory(NautilusFileInfo* info) {
  return reinterpret_cast<HarnessFileInfo*>(info)->is_directory;
}

// No harness item is ever reported as deleted.
gboolean info_is_gone(NautilusFileInfo*) { return FALSE; }

char* info_get_mime_type(NautilusFileInfo* info) {
  // Only two MIME types are given: inode/directory for folders and application/octet-stream for
  // everything else, so a checksum list is not told apart by its MIME type here.
  return g_strdup(reinterpret_cast<HarnessFileInfo*>(info)->is_directory
                      ? "inode/directory"
                      : "application/octet-stream");
}

void harness_file_info_iface_init(NautilusFileInfoInterface* iface) {
  iface->get_uri = info_get_uri;
  iface->get_uri_scheme = info_get_uri_scheme;
  iface->get_name = info_get_name;
  iface->get_location = info_get_location;
  iface->get_file_type = info_get_file_type;
  iface->is_directory = info_is_directory;
  iface->is_gone = info_is_gone;
  iface->get_mime_type = info_get_mime_type;
}

// Any object of this type can stand wherever Nautilus passes a NautilusFileInfo.
G_DEFINE_TYPE_WITH_CODE(HarnessFileInfo, harness_file_info, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(NAUTILUS_TYPE_FILE_INFO,
                                              harness_file_info_iface_init))

void harness_file_info_finalize(GObject* object) {
  g_free(reinterpret_cast<HarnessFileInfo*>(object)->uri);
  // Frees the owned URI, then chains up so GObject releases the instance.
  G_OBJECT_CLASS(harness_file_info_parent_class)->finalize(object);
}

void harness_file_info_init(HarnessFileInfo*) {}

void harness_file_info_class_init(HarnessFileInfoClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = harness_file_info_finalize;
}

// What Nautilus knows of an item.
struct Item {
  std::string uri;
  GFileType type = G_FILE_TYPE_REGULAR;
  bool is_directory = false;
};

Item file_at(const fs::path& path) {
  // The path must be absolute for g_filename_to_uri; reserved characters are escaped, e.g. a space
  // becomes %20.
  g_autofree char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  return {uri, G_FILE_TYPE_REGULAR, false};
}

Item folder_at(const fs::path& path) {
  g_autofree char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  return {uri, G_FILE_TYPE_DIRECTORY, true};
}

// The list Nautilus hands a provider: a GList of NautilusFileInfo, freed with it.
class Selection {
 public:
  // Holds one reference per info, in item order; list() lends the list, and copying is deleted so
  // the references are dropped once.
  explicit Selection(const std::vector<Item>& items) {
    for (const Item& item : items) {
      auto* info =
          static_cast<HarnessFileInfo*>(g_object_new(harness_file_info_get_type(), nullptr));
      info->uri = g_strdup(item.uri.c_str());
      info->type = item.type;
      info->is_directory = item.is_directory;
      list_ = g_list_append(list_, info);
    }
  }

  ~Selection() { g_list_free_full(list_, g_object_unref); }

  Selection(const Selection&) = delete;
  Selection& operator=(const Selection&) = delete;

  GList* list() const { return list_; }

 private:
  GList* list_ = nullptr;
};

// ---- Loading the module as Nautilus does -----------------------------------------------------

struct HarnessModule {
  GTypeModule parent_instance;
};

struct HarnessModuleClass {
  GTypeModuleClass parent_class;
};

// A plain GTypeModule: Nautilus's initialize function takes one.
G_DEFINE_TYPE(HarnessModule, harness_module, G_TYPE_TYPE_MODULE)

gboolean harness_module_load(GTypeModule*) { return TRUE; }

void harness_module_unload(GTypeModule*) {}

void harness_module_init(HarnessModule*) {}

void harness_module_class_init(HarnessModuleClass* klass) {
  G_TYPE_MODULE_CLASS(klass)->load = harness_module_load;
  G_TYPE_MODULE_CLASS(klass)->unload = harness_module_unload;
}

// The provider the extension lists, made once: its types live as long as the process, as they do
// in Nautilus, which never unloads an extension.
GObject* provider() {
  // The lambda runs only on the first call; every later call returns the same object.
  static GObject* made = [] {
    // G_MODULE_BIND_LOCAL keeps the extension's symbols out of the global namespace; the module is
    // never closed.
    GModule* module = g_module_open(TARNVELL_NAUTILUS_MODULE, G_MODULE_BIND_LOCAL);
    EXPECT_NE(module, nullptr) << g_module_error();
    gpointer initialize = nullptr;
    gpointer list_types = nullptr;
    EXPECT_TRUE(g_module_symbol(module, "nautilus_module_initialize", &initialize));
    EXPECT_TRUE(g_module_symbol(module, "nautilus_module_list_types", &list_types));
    auto* type_module = G_TYPE_MODULE(g_object_new(harness_module_get_type(), nullptr));
    // Taken before initialize and never released, so the module is loaded while the types are
    // registered and is never unloaded.
    g_type_module_use(type_module);
    reinterpret_cast<void (*)(GTypeModule*)>(initialize)(type_module);
    const GType* types = nullptr;
    int count = 0;
    reinterpret_cast<void (*)(const GType**, int*)>(list_types)(&types, &count);
    // Only types[0] is instantiated; the tests cast that one object both to NautilusMenuProvider
    // and to NautilusPropertiesModelProvider.
    EXPECT_EQ(count, 1);
    return static_cast<GObject*>(g_object_new(types[0], nullptr));
  }();
  return made;
}

struct MenuItem {
  std::string name;
  std::string label;

  bool operator==(const MenuItem&) const = default;
};

// With `items_out` the caller takes the items and must free them with
// nautilus_menu_item_list_free, which the activation test needs to keep them live; otherwise they
// are freed here.
std::vector<MenuItem> menu_for(const Selection& selection, GList** items_out = nullptr) {
  GList* items =
      nautilus_menu_provider_get_file_items(NAUTILUS_MENU_PROVIDER(provider()), selection.list());
  std::vector<MenuItem> described;
  for (GList* node = items; node != nullptr; node = node->next) {
    g_autofree char* name = nullptr;
    g_autofree char* label = nullptr;
    // g_object_get hands back copies, freed by g_autofree once they are in the vector.
    g_object_get(node->data, "name", &name, "label", &label, nullptr);
    described.push_back({name, label});
  }
  if (items_out != nullptr) {
    *items_out = items;
  } else {
    nautilus_menu_item_list_free(items);
  }
  return described;
}

class NautilusExtension : public ::testing::Test {
 protected:
  void SetUp() override {
    g_setenv("LANGUAGE", "en", TRUE);
    // Points the configuration home into the test's folder, where choose() writes the settings
    // file.
    g_setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), TRUE);
    fs::create_directories(dir_ / "config" / "tarnvell");
  }

  // choose("md5;sha256;") writes "[Properties]\nAlgorithms=md5;sha256;\n"; choose("") leaves
  // Algorithms empty.
  void choose(const std::string& algorithms) {
    write_file(dir_ / "config" / "tarnvell" / "file-manager.conf",
               "[Properties]\nAlgorithms=" + algorithms + "\n");
  }

  TempDir dir_;
};

TEST_F(NautilusExtension, OffersTheMenuItemsTheSelectionAllows) {
  write_file(dir_ / "x.iso", "iso");
  write_file(dir_ / "y.iso", "iso");
  write_file(dir_ / "SHA256SUMS", "");
  fs::create_directories(dir_ / "photos");
  fs::create_directories(dir_ / "music");

  const MenuItem calculate{"Tarnvell::calculate-hashes", "Calculate Hashes"};
  const MenuItem verify{"Tarnvell::verify-checksums", "Verify Checksums"};
  const MenuItem compare{"Tarnvell::compare", "Compare"};

  struct Case {
    const char* what;
    std::vector<Item> items;
    std::vector<MenuItem> expected;
  };

  // A single non-file URI in the selection takes away every item, even when local files come with
  // it.
  const Case cases[] = {
      {"one file", {file_at(dir_ / "x.iso")}, {calculate}},
      {"a checksum list", {file_at(dir_ / "SHA256SUMS")}, {verify}},
      {"two files", {file_at(dir_ / "x.iso"), file_at(dir_ / "y.iso")}, {calculate, compare}},
      {"two folders",
       {folder_at(dir_ / "photos"), folder_at(dir_ / "music")},
       {calculate, compare}},
      {"a mix", {file_at(dir_ / "x.iso"), folder_at(dir_ / "photos")}, {calculate}},
      {"a remote item", {{"sftp://host/srv/x.iso", G_FILE_TYPE_REGULAR, false}}, {}},
      {"a remote item among local ones",
       {file_at(dir_ / "x.iso"), {"smb://host/share/y.iso", G_FILE_TYPE_REGULAR, false}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(menu_for(Selection(c.items)), c.expected);
  }
}

TEST_F(NautilusExtension, SpeaksTheDesktopsLanguage) {
  write_file(dir_ / "x.iso", "iso");
  // SetUp sets English again for the next test.
  g_setenv("LANGUAGE", "de", TRUE);
  EXPECT_EQ(menu_for(Selection({file_at(dir_ / "x.iso")})),
            (std::vector<MenuItem>{{"Tarnvell::calculate-hashes", "Hashes berechnen"}}));
}

// The arguments the stand-in program was started with, once it has written them.
std::vector<std::string> started_with(const fs::path& record) {
  // The program runs on its own, so the record is polled for every 20 ms, for up to 20 seconds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!fs::exists(record) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::vector<std::string> args;
  std::string text = tarnvell::core::testing::read_file(record);
  // Splits the record at each NUL: "a\0b\0" gives {"a", "b"}.
  for (std::size_t start = 0; start < text.size();) {
    const auto end = text.find('\0', start);
    args.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

TEST_F(NautilusExtension, ActivatingAnItemStartsTarnvellWithTheSelection) {
  // A stand-in `tarnvell` first on PATH writes its arguments, NUL after each, and only then
  // renames them into place, so a half-written record is never read.
  const fs::path bin = dir_ / "bin";
  fs::create_directories(bin);
  write_file(bin / "tarnvell",
             "#!/bin/sh\nout=\"$(dirname \"$0\")/argv\"\nprintf '%s\\0' \"$@\" > \"$out.new\"\n"
             "mv \"$out.new\" \"$out\"\n");
  fs::permissions(bin / "tarnvell", fs::perms::owner_all);
  // Falls back to a default when PATH is unset, both for the prepended value and for the restore
  // at the end.
  const std::string path = g_getenv("PATH") != nullptr ? g_getenv("PATH") : "/usr/bin:/bin";
  g_setenv("PATH", (bin.native() + ":" + path).c_str(), TRUE);

  write_file(dir_ / "a b.iso", "iso");
  // The byte in this name is not valid UTF-8, so the test shows the path is passed on as bytes,
  // not as text.
  write_file(dir_ / "c\xe9.iso", "iso");

  struct Case {
    const char* what;
    std::vector<Item> items;
    // Index of the menu item to activate: 0 is Calculate, 1 is Compare, as
    // OffersTheMenuItemsTheSelectionAllows orders them.
    std::size_t item;
    std::vector<std::string> expected;
  };

  const Case cases[] = {
      {"calculate one file", {file_at(dir_ / "a b.iso")}, 0, {(dir_ / "a b.iso").native()}},
      {"compare two files, one of them not named in UTF-8",
       {file_at(dir_ / "a b.iso"), file_at(dir_ / "c\xe9.iso")},
       1,
       {"--compare", (dir_ / "a b.iso").native(), (dir_ / "c\xe9.iso").native()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the previous case's record so the poll waits for this activation's own.
    fs::remove(bin / "argv");
    Selection selection(c.items);
    GList* items = nullptr;
    menu_for(selection, &items);
    // Checks that the index is in range before g_list_nth_data reads it.
    ASSERT_GT(g_list_length(items), c.item);
    nautilus_menu_item_activate(NAUTILUS_MENU_ITEM(g_list_nth_data(items, c.item)));
    // Freed right after activation, so the launch must not need the items afterwards.
    nautilus_menu_item_list_free(items);
    EXPECT_EQ(started_with(bin / "argv"), c.expected);
  }
  // Restored only after every case, so each activation finds the script first on PATH.
  g_setenv("PATH", path.c_str(), TRUE);
}

struct Row {
  std::string name;
  std::string value;

  bool operator==(const Row&) const = default;
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name << ": " << row.value; }

// A snapshot of the rows at the moment of the call; g_autoptr drops the reference
// g_list_model_get_item took.
std::vector<Row> rows_of(NautilusPropertiesModel* model) {
  GListModel* list = nautilus_properties_model_get_model(model);
  std::vector<Row> rows;
  for (guint i = 0; i < g_list_model_get_n_items(list); ++i) {
    g_autoptr(NautilusPropertiesItem) item =
        NAUTILUS_PROPERTIES_ITEM(g_list_model_get_item(list, i));
    rows.push_back(
        {nautilus_properties_item_get_name(item), nautilus_properties_item_get_value(item)});
  }
  return rows;
}

// The models the Properties of `items` get; the caller owns the list and its models.
GList* models_for(const std::vector<Item>& items) {
  Selection selection(items);
  return nautilus_properties_model_provider_get_models(
      NAUTILUS_PROPERTIES_MODEL_PROVIDER(provider()), selection.list());
}

// Runs the main loop, as Nautilus's would, until the model's rows change or ten seconds pass.
void wait_for_change(NautilusPropertiesModel* model) {
  bool changed = false;
  // The swapped connection passes &changed as the handler's first argument, and the unary + turns
  // the captureless lambda into the plain function pointer G_CALLBACK needs.
  const gulong handler =
      g_signal_connect_swapped(nautilus_properties_model_get_model(model), "items-changed",
                               G_CALLBACK(+[](bool* flag) { *flag = true; }), &changed);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!changed && std::chrono::steady_clock::now() < deadline) {
    // Non-blocking iteration, so the deadline is checked even when nothing is pending.
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Disconnected before `changed` leaves scope, so a later emission cannot write to it.
  g_signal_handler_disconnect(nautilus_properties_model_get_model(model), handler);
}

TEST_F(NautilusExtension, PropertiesShowCalculatingThenTheDigestsAndTheVerdict) {
  // The settings list MD5 first, yet the rows below show SHA-256 first.
  choose("md5;sha256;");
  write_file(dir_ / "x.iso", "abc");
  // SHA256SUMS lists the SHA-256 of "abc", the content of x.iso, so the verdict is a match.
  write_file(dir_ / "SHA256SUMS", std::string(SHA256_ABC) + "  x.iso\n");

  GList* models = models_for({file_at(dir_ / "x.iso")});
  ASSERT_EQ(g_list_length(models), 1u);
  auto* model = NAUTILUS_PROPERTIES_MODEL(models->data);
  EXPECT_STREQ(nautilus_properties_model_get_title(model), "Checksums");
  // Before the digest arrives: the main loop has not run, so nothing can have come back yet.
  EXPECT_EQ(rows_of(model),
            (std::vector<Row>{{"SHA-256", "calculating…"}, {"MD5", "calculating…"}}));

  // A single change is awaited, so both digests and the verdict must arrive in that one update.
  wait_for_change(model);
  EXPECT_EQ(rows_of(model), (std::vector<Row>{{"SHA-256", SHA256_ABC},
                                              {"MD5", MD5_ABC},
                                              {"Published digest", "matches SHA256SUMS"}}));
  g_list_free_full(models, g_object_unref);
}

TEST_F(NautilusExtension, PropertiesOfWhatIsNoLocalFileHaveNoSection) {
  write_file(dir_ / "x.iso", "abc");
  fs::create_directories(dir_ / "photos");

  struct Case {
    const char* what;
    std::vector<Item> items;
  };

  // Two entries for the same file still count as two files; a file URI with G_FILE_TYPE_SPECIAL
  // covers a device.
  const Case cases[] = {
      {"a folder", {folder_at(dir_ / "photos")}},
      {"two files", {file_at(dir_ / "x.iso"), file_at(dir_ / "x.iso")}},
      {"a remote file", {{"sftp://host/x.iso", G_FILE_TYPE_REGULAR, false}}},
      {"a device", {{"file:///dev/null", G_FILE_TYPE_SPECIAL, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GList* models = models_for(c.items);
    EXPECT_EQ(models, nullptr);
    g_list_free_full(models, g_object_unref);
  }

  // With no algorithm chosen, even a single local file gets no section.
  choose("");
  SCOPED_TRACE("nothing chosen in the settings");
  GList* models = models_for({file_at(dir_ / "x.iso")});
  EXPECT_EQ(models, nullptr);
  g_list_free_full(models, g_object_unref);
}

TEST_F(NautilusExtension, ClosingThePropertiesCancelsTheCalculation) {
  // Sixteen gigabytes of a sparse file: far longer to hash than this test waits.
  const fs::path large = dir_ / "large.img";
  write_file(large, "");
  // 16ull << 30 is 17,179,869,184 bytes, that is 16 GiB.
  fs::resize_file(large, 16ull << 30);
  // The baseline is taken before any model exists, so a thread added by the calculation shows as
  // an increase.
  const std::size_t threads_before = tarnvell::core::testing::thread_count();

  GList* models = models_for({file_at(large)});
  ASSERT_EQ(g_list_length(models), 1u);
  EXPECT_EQ(rows_of(NAUTILUS_PROPERTIES_MODEL(models->data)),
            (std::vector<Row>{{"SHA-256", "calculating…"}}));
  // Gives the calculation time to start its worker before the count is checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_GT(tarnvell::core::testing::thread_count(), threads_before);
  // This drops the test's last reference to each model, and the calculation must stop with it.
  g_list_free_full(models, g_object_unref);  // the Properties close

  // Polls for up to five seconds, iterating the main loop so any work that ends the calculation
  // can run there.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (tarnvell::core::testing::thread_count() > threads_before &&
         std::chrono::steady_clock::now() < deadline) {
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(tarnvell::core::testing::thread_count(), threads_before);
}

}  // namespace
