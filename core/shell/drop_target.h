// Files dragged onto the window from other programs. The view's drag signals become drop
// events (enter with the files, over, drop with the files, leave), which the command layer's
// encoder turns into the page's "drag-drop" event.
//
// Main thread only. WebKit asks for the dragged data during motion too; only the answers the
// target asked for itself are taken, the rest stay WebKit's.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "core/shell/drop_event.h"
#include "core/shell/page.h"
#include "tarnvell/result.h"

namespace tarnvell::shell {

class DropTarget {
 public:
  using Encode = std::function<Result<std::string>(const DropEvent& event)>;

  DropTarget(std::shared_ptr<Page> page, Encode encode);

  void connect(WebKitWebView* view);

 private:
  static gboolean on_drag_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                                 guint time, gpointer self);
  static void on_drag_leave(GtkWidget* widget, GdkDragContext* context, guint time, gpointer self);
  static gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                               guint time, gpointer self);
  static void on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                                    GtkSelectionData* data, guint info, guint time, gpointer self);

  void report(DropEvent event);

  std::shared_ptr<Page> page_;
  Encode encode_;
  // Which report the next drag-data-received answer belongs to.
  enum class Waiting { Nothing, Enter, Drop } waiting_ = Waiting::Nothing;
  bool inside_ = false;
};

}  // namespace tarnvell::shell
