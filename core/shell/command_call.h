// The neutral face the shell shows the command layer: one call of a named command with its
// JSON arguments as text and a reply handle, plus the platform services a command may use.
// Nothing here exposes GTK or WebKit, so commands are tested with fakes and no display.
// Threads: replies, channel sends and every Platform service are safe from any thread; the
// shell moves what must touch the window onto the main loop. The shell owns the Platform and
// outlives every call; a call owns its Reply through the shared pointer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tarnvell/result.h"

namespace tarnvell::shell {

// The answer of one call. The first resolve or reject wins; later ones are ignored, and a
// reply dropped without either answers the page with "Command ended without an answer".
class Reply {
 public:
  virtual ~Reply() = default;
  // `json_value` is serialised JSON (an object, array, string, number, true, false or null).
  virtual void resolve(std::string json_value) = 0;
  virtual void reject(std::string message) = 0;
};

// A one-way channel from the core to the page, created by the page for one call. Messages
// arrive in the order sent. send() answers false once the window is gone or has loaded a new
// document since the channel was taken from the Platform; a message the page does not expect
// (an id it never made, a call it has forgotten) is dropped by the page.
class Channel {
 public:
  virtual ~Channel() = default;
  virtual bool send(std::string json_message) = 0;
};

struct SaveDialogRequest {
  std::string default_name;
  std::string filter_name;              // e.g. "CSV"
  std::vector<std::string> extensions;  // without the dot, e.g. {"csv"}; none: no filter
  std::filesystem::path folder = {};    // where the dialog opens; empty: the dialog's own choice
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Shows a save dialog attached to the main window and blocks the calling worker thread
  // until the user answers: the chosen path, or nullopt when dismissed. Never call it on
  // the main thread.
  virtual std::optional<std::filesystem::path> show_save_dialog(
      const SaveDialogRequest& request) = 0;

  // Hands a local file to the system's default handler.
  virtual Result<void> open_path(const std::filesystem::path& path) = 0;

  // The channel the page created with this id (the `{"__channel__": id}` value of an
  // argument) in `document` (the call's own, CommandCall::document): once another document
  // shows, its messages are dropped, even if a channel there has the same number.
  virtual std::shared_ptr<Channel> channel(std::uint64_t document, std::uint64_t id) = 0;

  // The directory that holds the program's resource files (the build tree's source root
  // when run from the build tree, <prefix>/share/tarnvell when installed).
  virtual std::filesystem::path resource_dir() const = 0;
};

struct CommandCall {
  std::string name;
  std::string args_json;  // always a JSON object; "{}" when the page passed nothing
  std::shared_ptr<Reply> reply;
  Platform* platform = nullptr;
  // Which load of the page made the call, counted from 1; each reload is a new document (see
  // DocumentChanged). 0 where no page is involved.
  std::uint64_t document = 0;
};

// Called on the main thread whenever the window starts showing a new document (the first load
// and every reload), with that document's number. What the earlier document started is no
// longer wanted by anyone.
using DocumentChanged = std::function<void(std::uint64_t document)>;

// Answers whether `call.name` is one of the program's commands; when it is, the handler
// takes charge of replying (possibly later, from another thread).
using CommandHandler = std::function<bool(const CommandCall& call)>;

}  // namespace tarnvell::shell
