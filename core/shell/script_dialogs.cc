/*
 * Shows the page's alert() and confirm() as modal GTK message dialogs over the view's toplevel
 * window, titled with the stored title. Every other script dialog type is left to WebKit by
 * returning FALSE.
 */
#include "core/shell/script_dialogs.h"

#include <utility>

namespace tarnvell::shell {

ScriptDialogs::ScriptDialogs(std::string title) : title_(std::move(title)) {}

void ScriptDialogs::connect(WebKitWebView* view) {
  g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), this);
}

gboolean ScriptDialogs::on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog,
                                         gpointer self) {
  WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
  if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) {
    // FALSE lets WebKit's default handling show prompts and the other dialog types.
    return FALSE;
  }
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  GtkWidget* message = gtk_message_dialog_new(
      gtk_widget_is_toplevel(top) ? GTK_WINDOW(top) : nullptr,
      static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      type == WEBKIT_SCRIPT_DIALOG_ALERT ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION,
      type == WEBKIT_SCRIPT_DIALOG_ALERT ? GTK_BUTTONS_OK : GTK_BUTTONS_OK_CANCEL, "%s",
      webkit_script_dialog_get_message(dialog));
  gtk_window_set_title(GTK_WINDOW(message), static_cast<ScriptDialogs*>(self)->title_.c_str());
  // gtk_dialog_run blocks in a nested main loop until the user answers; only GTK_RESPONSE_OK
  // confirms, so closing the dialog counts as declined.
  gint response = gtk_dialog_run(GTK_DIALOG(message));
  if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM) {
    webkit_script_dialog_confirm_set_confirmed(dialog, response == GTK_RESPONSE_OK);
  }
  gtk_widget_destroy(message);
  // TRUE tells WebKit the dialog was handled.
  return TRUE;
}

}  // namespace tarnvell::shell
