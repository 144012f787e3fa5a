/*
 * Runs the GTK open and save choosers over the page's window, or answers from the test overrides.
 * The open path is asynchronous: a heap copy of the reply's shared pointer travels with the
 * response signal, and the handler frees it. The save path is synchronous for its caller: save()
 * posts run_save_dialog to the main loop and waits on a promise that the dialog's result fulfils.
 */
#include "core/shell/file_dialogs.h"

#include <gtk/gtk.h>

#include <future>
#include <utility>

#include "core/shell/gobject_ptr.h"
#include "core/shell/main_queue.h"
#include "tarnvell/json_writer.h"
#include "tarnvell/page_path.h"

namespace tarnvell::shell {

FileDialogs::FileDialogs(std::shared_ptr<const Page> page, OpenOverride open_override,
                         SaveOverride save_override)
    : page_(std::move(page)),
      open_override_(std::move(open_override)),
      save_override_(std::move(save_override)) {}

void FileDialogs::open_for_page(std::shared_ptr<Reply> reply) const {
  if (open_override_) {
    auto chosen = open_override_();
    // A scripted path is encoded like a chosen one; nullopt answers null.
    reply->resolve(chosen ? json_string(encode_page_path(*chosen)) : "null");
    return;
  }
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      "Open", page_->window(), GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel");
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  // The response handler takes the reply back and lets the chooser go.
  g_signal_connect(chooser, "response", G_CALLBACK(on_open_response),
                   new std::shared_ptr<Reply>(std::move(reply)));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

void FileDialogs::on_open_response(GtkNativeDialog* dialog, gint response, gpointer reply) {
  std::unique_ptr<std::shared_ptr<Reply>> held(static_cast<std::shared_ptr<Reply>*>(reply));
  std::string answer = "null";
  if (response == GTK_RESPONSE_ACCEPT) {
    GCharPtr path(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)));
    if (path) {
      answer = json_string(encode_page_path(path.get()));
    }
  }
  (*held)->resolve(answer);
  g_object_unref(dialog);
}

std::optional<std::filesystem::path> FileDialogs::save(const SaveDialogRequest& request) const {
  if (save_override_) {
    return save_override_(request);
  }
  // The promise is shared with the posted closure, so it stays alive until it is set even though
  // this frame keeps only the future. Called on the main thread, chosen.get() would wait for work
  // that can only run once the main loop turns again.
  auto answer = std::make_shared<std::promise<std::optional<std::filesystem::path>>>();
  auto chosen = answer->get_future();
  run_on_main([this, answer, request] { answer->set_value(run_save_dialog(request)); });
  return chosen.get();
}

std::optional<std::filesystem::path> FileDialogs::run_save_dialog(
    const SaveDialogRequest& request) const {
  GtkWindow* window = page_->window();
  if (window == nullptr) {
    return std::nullopt;
  }
  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new("Save", window, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
  GtkFileChooser* file_chooser = GTK_FILE_CHOOSER(chooser);
  gtk_file_chooser_set_do_overwrite_confirmation(file_chooser, TRUE);
  // An empty folder leaves the starting place to the chooser.
  if (!request.folder.empty()) {
    gtk_file_chooser_set_current_folder(file_chooser, request.folder.c_str());
  }
  gtk_file_chooser_set_current_name(file_chooser, request.default_name.c_str());
  // A checksum list is named without an extension (SHA256SUMS): a filter would hide its kind.
  if (!request.extensions.empty()) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, request.filter_name.c_str());
    // Each extension becomes one glob, so {"csv", "tsv"} gives *.csv and *.tsv under filter_name.
    for (const std::string& extension : request.extensions) {
      gtk_file_filter_add_pattern(filter, ("*." + extension).c_str());
    }
    gtk_file_chooser_add_filter(file_chooser, filter);
  }
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  std::optional<std::filesystem::path> chosen;
  // gtk_native_dialog_run blocks this main-loop callback until the user answers; an accept without
  // a filename still yields nullopt.
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
    GCharPtr path(gtk_file_chooser_get_filename(file_chooser));
    if (path) {
      chosen = std::filesystem::path(path.get());
    }
  }
  g_object_unref(chooser);
  return chosen;
}

}  // namespace tarnvell::shell
