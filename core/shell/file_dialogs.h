// The file choosers: the open dialog the page asks for (plugin:dialog|open) and the save dialog
// a command asks for, both attached to the page's window, or the test host's scripted answers
// when it set them.
//
// open_for_page() runs on the main thread and answers its reply when the user has chosen.
// save() is for worker threads: it shows the dialog on the main loop and blocks until answered.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/shell/command_call.h"
#include "core/shell/page.h"

namespace tarnvell::shell {

class FileDialogs {
 public:
  using OpenOverride = std::function<std::optional<std::string>()>;
  using SaveOverride =
      std::function<std::optional<std::filesystem::path>(const SaveDialogRequest&)>;

  FileDialogs(std::shared_ptr<const Page> page, OpenOverride open_override,
              SaveOverride save_override);

  // Resolves `reply` with the chosen path as a JSON string in the page form (any bytes of a
  // name survive the trip, see tarnvell/page_path.h), or null for a dismissed dialog.
  void open_for_page(std::shared_ptr<Reply> reply) const;

  // The chosen path, or nullopt when dismissed or when the window is gone.
  std::optional<std::filesystem::path> save(const SaveDialogRequest& request) const;

 private:
  static void on_open_response(GtkNativeDialog* dialog, gint response, gpointer reply);
  std::optional<std::filesystem::path> run_save_dialog(const SaveDialogRequest& request) const;

  std::shared_ptr<const Page> page_;
  OpenOverride open_override_;
  SaveOverride save_override_;
};

}  // namespace tarnvell::shell
