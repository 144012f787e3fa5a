// The Nautilus extension (libnautilus-extension-4, Nautilus 43 and later): the context menu of a
// selection (core/filemanager/menu_model.h) and a Checksums section in a regular file's Properties
// (core/filemanager/checksums_section.h).
//
// Nautilus calls the providers on its main thread, and everything here runs there except the
// calculation: each Properties model gets a thread of its own, which hands its outcome back through
// the main context. Closing the Properties drops the model, and that cancels the calculation
// without waiting for it, so no file, however large or slow, ever holds Nautilus up.
#include <gio/gio.h>
#include <glib-object.h>
#include <glib.h>

// The header declares the module's entry points without C linkage.
extern "C" {
#include <nautilus-extension.h>
}

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "core/filemanager/checksums_section.h"
#include "core/filemanager/settings_file.h"
#include "filemanager/extension_support.h"

namespace {

using namespace tarnvell;

// The calculations still running, so that the module's shutdown can cancel them and give them a
// moment to end before the process takes their code away.
class RunningCalculations {
 public:
  void add(const hasher::CancelToken& token) {
    std::lock_guard lock(mutex_);
    tokens_.push_back(token);
  }

  void remove(const hasher::CancelToken& token) {
    std::lock_guard lock(mutex_);
    std::erase_if(tokens_, [&](const hasher::CancelToken& t) { return t.same_flag(token); });
    ended_.notify_all();
  }

  void cancel_all_and_wait(std::chrono::milliseconds patience) {
    std::unique_lock lock(mutex_);
    for (const auto& token : tokens_) {
      token.cancel();
    }
    // A read that never returns (a dead network mount) cannot be waited for: patience is bounded.
    ended_.wait_for(lock, patience, [this] { return tokens_.empty(); });
  }

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  std::vector<hasher::CancelToken> tokens_;
};

RunningCalculations& running() {
  // Never destroyed: a detached calculation may still end after static destructors ran.
  static auto* calculations = new RunningCalculations;
  return *calculations;
}

// One Properties section: its model (weakly, the Properties own it), what it shows and the token of
// its calculation. Shared by the main thread and the calculation's thread.
struct Section {
  GWeakRef model;
  hasher::HashOptions chosen;
  const core::FileManagerTexts* texts;
  hasher::CancelToken token;

  Section(NautilusPropertiesModel* properties, const hasher::HashOptions& algorithms,
          const core::FileManagerTexts& words)
      : chosen(algorithms), texts(&words) {
    g_weak_ref_init(&model, properties);
  }

  Section(const Section&) = delete;
  Section& operator=(const Section&) = delete;

  ~Section() { g_weak_ref_clear(&model); }
};

void show_rows(GListStore* store, const std::vector<core::PropertyRow>& rows) {
  std::vector<gpointer> items;
  items.reserve(rows.size());
  for (const auto& row : rows) {
    items.push_back(nautilus_properties_item_new(row.name.c_str(), row.value.c_str()));
  }
  // One splice, so the Properties redraw the section once.
  g_list_store_splice(store, 0, g_list_model_get_n_items(G_LIST_MODEL(store)), items.data(),
                      static_cast<guint>(items.size()));
  for (gpointer item : items) {
    g_object_unref(item);
  }
}

struct Delivery {
  std::shared_ptr<Section> section;
  core::ChecksumsOutcome outcome;
};

gboolean deliver(gpointer data) {
  const auto* delivery = static_cast<const Delivery*>(data);
  g_autoptr(GObject) model = static_cast<GObject*>(g_weak_ref_get(&delivery->section->model));
  // A cancelled calculation belongs to Properties that have closed meanwhile.
  if (model == nullptr || std::holds_alternative<hasher::Cancelled>(delivery->outcome)) {
    return G_SOURCE_REMOVE;
  }
  try {
    GListModel* list = nautilus_properties_model_get_model(NAUTILUS_PROPERTIES_MODEL(model));
    show_rows(G_LIST_STORE(list), core::checksum_rows(delivery->section->chosen, &delivery->outcome,
                                                      *delivery->section->texts));
  } catch (const std::exception&) {
    // No memory for the rows: the section keeps saying "calculating…".
  }
  return G_SOURCE_REMOVE;
}

void free_delivery(gpointer data) { delete static_cast<Delivery*>(data); }

// The calculation's thread. Catches everything: nothing may leave a thread's entry.
void calculate(std::shared_ptr<Section> section, std::string path) {
  core::ChecksumsOutcome outcome = core::calculate_checksums(path, section->chosen, section->token);
  running().remove(section->token);
  try {
    auto* delivery = new Delivery{std::move(section), std::move(outcome)};
    g_idle_add_full(G_PRIORITY_DEFAULT, deliver, delivery, free_delivery);
  } catch (const std::exception&) {
    // No memory to hand the outcome over: the section keeps saying "calculating…".
  }
}

void on_model_gone(gpointer data, GObject*) {
  auto* token = static_cast<hasher::CancelToken*>(data);
  token->cancel();
  delete token;
}

NautilusPropertiesModel* checksums_model(NautilusFileInfo* info) {
  g_autoptr(GFile) location = nautilus_file_info_get_location(info);
  g_autofree char* scheme = nautilus_file_info_get_uri_scheme(info);
  const core::SelectedItem item = filemanager::selected_item(
      location, scheme != nullptr ? scheme : "", nautilus_file_info_get_file_type(info),
      nautilus_file_info_is_directory(info));
  if (!item.local || item.path.empty() || item.kind != core::ItemKind::file) {
    return nullptr;
  }
  // A few bytes from the user's own configuration folder, read where Nautilus asks.
  const auto folder = core::settings_folder(g_getenv);
  const core::FileManagerSettings settings =
      folder ? core::load_file_manager_settings(*folder / core::SETTINGS_FILE_NAME)
             : core::FileManagerSettings{};
  if (settings.properties == hasher::HashOptions{}) {
    return nullptr;
  }
  const core::FileManagerTexts& texts = filemanager::desktop_texts();

  g_autoptr(GListStore) store = g_list_store_new(NAUTILUS_TYPE_PROPERTIES_ITEM);
  show_rows(store, core::checksum_rows(settings.properties, nullptr, texts));
  NautilusPropertiesModel* model =
      nautilus_properties_model_new(std::string(texts.checksums).c_str(), G_LIST_MODEL(store));

  auto section = std::make_shared<Section>(model, settings.properties, texts);
  running().add(section->token);
  try {
    std::thread(calculate, section, item.path).detach();
  } catch (const std::system_error&) {
    running().remove(section->token);
    const core::ChecksumsOutcome failed = core::ChecksumsFailed{"No thread could be started"};
    show_rows(store, core::checksum_rows(settings.properties, &failed, texts));
    return model;
  }
  g_object_weak_ref(G_OBJECT(model), on_model_gone, new hasher::CancelToken(section->token));
  return model;
}

GList* get_file_items(NautilusMenuProvider*, GList* files) {
  std::vector<core::SelectedItem> selection;
  try {
    for (GList* node = files; node != nullptr; node = node->next) {
      auto* info = NAUTILUS_FILE_INFO(node->data);
      g_autoptr(GFile) location = nautilus_file_info_get_location(info);
      g_autofree char* scheme = nautilus_file_info_get_uri_scheme(info);
      selection.push_back(filemanager::selected_item(location, scheme != nullptr ? scheme : "",
                                                     nautilus_file_info_get_file_type(info),
                                                     nautilus_file_info_is_directory(info)));
    }
  } catch (const std::exception&) {
    return nullptr;  // no memory for a menu: Nautilus shows its own items without ours
  }
  return filemanager::menu_items(
      selection, [](const char* name, const char* label, const char* tip, const char* icon) {
        return G_OBJECT(nautilus_menu_item_new(name, label, tip, icon));
      });
}

GList* get_models(NautilusPropertiesModelProvider*, GList* files) {
  if (files == nullptr || files->next != nullptr) {
    return nullptr;  // the Properties of several items have no section of ours
  }
  try {
    NautilusPropertiesModel* model = checksums_model(NAUTILUS_FILE_INFO(files->data));
    return model != nullptr ? g_list_append(nullptr, model) : nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
}

struct TarnvellProvider {
  GObject parent_instance;
};

struct TarnvellProviderClass {
  GObjectClass parent_class;
};

void menu_provider_init(NautilusMenuProviderInterface* iface) {
  iface->get_file_items = get_file_items;
}

void properties_provider_init(NautilusPropertiesModelProviderInterface* iface) {
  iface->get_models = get_models;
}

G_DEFINE_DYNAMIC_TYPE_EXTENDED(
    TarnvellProvider, tarnvell_provider, G_TYPE_OBJECT, 0,
    G_IMPLEMENT_INTERFACE_DYNAMIC(NAUTILUS_TYPE_MENU_PROVIDER, menu_provider_init)
        G_IMPLEMENT_INTERFACE_DYNAMIC(NAUTILUS_TYPE_PROPERTIES_MODEL_PROVIDER,
                                      properties_provider_init))

void tarnvell_provider_init(TarnvellProvider*) {}

void tarnvell_provider_class_init(TarnvellProviderClass*) {}

void tarnvell_provider_class_finalize(TarnvellProviderClass*) {}

GType provider_types[1];

}  // namespace

extern "C" {

G_MODULE_EXPORT void nautilus_module_initialize(GTypeModule* module) {
  tarnvell_provider_register_type(module);
  provider_types[0] = tarnvell_provider_get_type();
}

G_MODULE_EXPORT void nautilus_module_shutdown(void) {
  running().cancel_all_and_wait(std::chrono::seconds(2));
}

G_MODULE_EXPORT void nautilus_module_list_types(const GType** types, int* num_types) {
  *types = provider_types;
  *num_types = G_N_ELEMENTS(provider_types);
}

}  // extern "C"
