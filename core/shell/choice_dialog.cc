/*
 * Shows the native open chooser for several files or a folder and turns its answer into the
 * reply's JSON, or answers at once from the test override. open_for_page hands a heap Pending,
 * holding the request and the reply, to the response signal. on_response takes ownership of it
 * back, builds the answer with answer_json and releases the chooser.
 */
#include "core/shell/choice_dialog.h"

#include <utility>

#include "tarnvell/json_writer.h"
#include "tarnvell/page_path.h"

namespace tarnvell::shell {

struct ChoiceDialog::Pending {
  ChoiceRequest request;
  std::shared_ptr<Reply> reply;
};

ChoiceDialog::ChoiceDialog(std::shared_ptr<const Page> page, Override override)
    : page_(std::move(page)), override_(std::move(override)) {}

std::string ChoiceDialog::answer_json(const ChoiceRequest& request,
                                      const std::optional<std::vector<std::string>>& chosen) {
  // An accepted dialog with nothing picked answers the same as a dismissed one: null.
  if (!chosen || chosen->empty()) {
    return "null";
  }
  if (!request.multiple) {
    // Without `multiple` only the first path is kept, so {"/tmp/a"} answers a JSON string; with
    // it, {"/tmp/a", "/tmp/b"} becomes a two-element array, each path in page form.
    return json_string(encode_page_path(chosen->front()));
  }
  JsonWriter json;
  json.begin_array();
  for (const std::string& path : *chosen) {
    json.string(encode_page_path(path));
  }
  json.end_array();
  return json.take();
}

void ChoiceDialog::open_for_page(const ChoiceRequest& request, std::shared_ptr<Reply> reply) const {
  if (override_) {
    // The override answers synchronously, before open_for_page returns, and no chooser is created.
    reply->resolve(answer_json(request, override_(request)));
    return;
  }
  const GtkFileChooserAction action =
      request.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new("Open", page_->window(), action, "_Open", "_Cancel");
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), request.multiple);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  // The response handler takes the reply back and lets the chooser go.
  auto* pending = new Pending{request, std::move(reply)};
  g_signal_connect(chooser, "response", G_CALLBACK(on_response), pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

void ChoiceDialog::on_response(GtkNativeDialog* dialog, gint response, gpointer pending) {
  std::unique_ptr<Pending> held(static_cast<Pending*>(pending));
  std::optional<std::vector<std::string>> chosen;
  if (response == GTK_RESPONSE_ACCEPT) {
    chosen.emplace();
    GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    for (GSList* name = names; name != nullptr; name = name->next) {
      chosen->emplace_back(static_cast<const char*>(name->data));
    }
    g_slist_free_full(names, g_free);
  }
  held->reply->resolve(answer_json(held->request, chosen));
  g_object_unref(dialog);
}

}  // namespace tarnvell::shell
