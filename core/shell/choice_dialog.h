// The open dialog for several files or a folder (plugin:dialog|open with `multiple` or
// `directory`), attached to the page's window, or the test host's scripted answer when it set one.
// Answers paths in their page form: several as an array, one (a folder) as a string, a dismissed
// dialog as null.
//
// Main thread only; the reply is answered from the dialog's response.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/shell/command_call.h"
#include "core/shell/page.h"

namespace tarnvell::shell {

struct ChoiceRequest {
  bool multiple = false;   // several items may be chosen
  bool directory = false;  // folders are chosen instead of files
};

class ChoiceDialog {
 public:
  // The chosen paths as bytes, or nullopt for a dismissed dialog.
  using Override = std::function<std::optional<std::vector<std::string>>(const ChoiceRequest&)>;

  ChoiceDialog(std::shared_ptr<const Page> page, Override override);

  void open_for_page(const ChoiceRequest& request, std::shared_ptr<Reply> reply) const;

  // The reply's JSON for chosen paths (bytes): an array when `multiple`, else the first path.
  static std::string answer_json(const ChoiceRequest& request,
                                 const std::optional<std::vector<std::string>>& chosen);

 private:
  struct Pending;
  static void on_response(GtkNativeDialog* dialog, gint response, gpointer pending);

  std::shared_ptr<const Page> page_;
  Override override_;
};

}  // namespace tarnvell::shell
