/*
 * Turns the view's drag signals into DropEvents and emits them to the page as drag-drop. The first
 * motion asks for the uri list with waiting_ set to Enter, and the drop asks again with Drop.
 * on_drag_data_received takes an answer only while waiting_ is set. inside_ records that Enter was
 * already asked for this drag; leave or drop clears it for the next drag.
 */
#include "core/shell/drop_target.h"

#include <cstdio>
#include <utility>

#include "core/shell/gobject_ptr.h"

namespace tarnvell::shell {
namespace {

constexpr const char* PAGE_EVENT = "drag-drop";

// The local files among the dragged items, as the file system names them.
std::vector<std::string> local_paths(GtkSelectionData* data) {
  std::vector<std::string> paths;
  gchar** uris = gtk_selection_data_get_uris(data);
  // URIs that are not local files make g_filename_from_uri return null and are skipped; a
  // selection with no uri list gives no paths.
  for (gchar** uri = uris; uri != nullptr && *uri != nullptr; ++uri) {
    GCharPtr path(g_filename_from_uri(*uri, nullptr, nullptr));
    if (path) {
      paths.emplace_back(path.get());
    }
  }
  g_strfreev(uris);
  return paths;
}

void ask_for_uris(GtkWidget* widget, GdkDragContext* context, guint time) {
  gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
}

}  // namespace

DropTarget::DropTarget(std::shared_ptr<Page> page, Encode encode)
    : page_(std::move(page)), encode_(std::move(encode)) {}

void DropTarget::connect(WebKitWebView* view) {
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_drag_motion), this);
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_drag_leave), this);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), this);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_drag_data_received), this);
}

gboolean DropTarget::on_drag_motion(GtkWidget* widget, GdkDragContext* context, gint, gint,
                                    guint time, gpointer self) {
  auto* target = static_cast<DropTarget*>(self);
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  // Only the first motion of a drag leads to Enter, reported later once the paths arrive; every
  // further motion reports Over with no paths.
  if (!target->inside_) {
    target->inside_ = true;
    target->waiting_ = Waiting::Enter;
    ask_for_uris(widget, context, time);
  } else {
    target->report({DropEvent::Type::Over, {}});
  }
  return TRUE;
}

void DropTarget::on_drag_leave(GtkWidget*, GdkDragContext*, guint, gpointer self) {
  auto* target = static_cast<DropTarget*>(self);
  target->inside_ = false;
  target->report({DropEvent::Type::Leave, {}});
}

gboolean DropTarget::on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint, gint,
                                  guint time, gpointer self) {
  static_cast<DropTarget*>(self)->waiting_ = Waiting::Drop;
  ask_for_uris(widget, context, time);
  return TRUE;
}

void DropTarget::on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint, gint,
                                       GtkSelectionData* data, guint, guint time, gpointer self) {
  auto* target = static_cast<DropTarget*>(self);
  // Clearing waiting_ here means only the first answer after one of our requests is taken; any
  // later answer falls to WebKit.
  const Waiting waiting = std::exchange(target->waiting_, Waiting::Nothing);
  if (waiting == Waiting::Nothing) {
    return;  // WebKit's own request during motion; let it have the data
  }
  // Stopping the emission keeps WebKit's own handler from acting on data it did not ask for.
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  if (waiting == Waiting::Enter) {
    target->report({DropEvent::Type::Enter, local_paths(data)});
    return;
  }
  target->inside_ = false;
  target->report({DropEvent::Type::Drop, local_paths(data)});
  // Reports success without deleting the source's files, matching the copy action offered during
  // motion.
  gtk_drag_finish(context, TRUE, FALSE, time);
}

void DropTarget::report(DropEvent event) {
  auto payload = encode_(event);
  // An event the encoder cannot turn into a payload is logged and dropped, so the page never sees
  // it.
  if (!payload) {
    std::fprintf(stderr, "tarnvell: drop event not delivered: %s\n", payload.error().c_str());
    return;
  }
  page_->emit(PAGE_EVENT, std::move(*payload));
}

}  // namespace tarnvell::shell
