// The seven commands' argument objects, through the very handler the bridge calls. The first
// byte picks the command (or, past the seventh, a name outside the table); the rest is the
// argument text exactly as a page could post it, whether or not it is an object.
//
// Every call of a known command must answer exactly once before the handler returns (the
// workers here run background work inline), an answer must be valid UTF-8, and a resolved
// answer must be JSON. A name outside the table must be declined without an answer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/commands/app_state.h"
#include "core/commands/command_args.h"
#include "core/commands/command_table.h"
#include "core/shell/command_call.h"
#include "tarnvell/utf8_text.h"

namespace {

using namespace tarnvell;

constexpr std::string_view COMMANDS[] = {
    "calculate_file_hash", "cancel_file_hash",        "calculate_text_hash", "cancel_text_hash",
    "export_hashes",       "open_help_documentation", "is_flatpak",
};

constexpr std::string_view OUTSIDE_NAMES[] = {
    "", "Calculate_file_hash", "calculate_file_hash ", "plugin:opener|open_url", "__proto__",
};

void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "fuzz_command_args: %s\n", what);
    std::abort();
  }
}

class RecordingReply : public shell::Reply {
 public:
  void resolve(std::string json_value) override {
    ++count;
    resolved = true;
    text = std::move(json_value);
  }

  void reject(std::string message) override {
    ++count;
    resolved = false;
    text = std::move(message);
  }

  int count = 0;
  bool resolved = false;
  std::string text;
};

class DiscardingChannel : public shell::Channel {
 public:
  bool send(std::string json_message) override {
    require(nlohmann::json::accept(json_message), "a progress message is not JSON");
    return true;
  }
};

// Background work runs on the calling thread, so every answer is in before the handler returns.
class InlineWorkers : public core::Workers {
 public:
  void spawn(std::function<void()> work) override { work(); }
};

// The save dialog is always dismissed and the opener always refuses: the fuzzer writes nothing
// and starts nothing.
class InlinePlatform : public shell::Platform {
 public:
  std::optional<std::filesystem::path> show_save_dialog(const shell::SaveDialogRequest&) override {
    return std::nullopt;
  }

  Result<void> open_path(const std::filesystem::path&) override {
    return fail("the fuzzer opens nothing");
  }

  std::shared_ptr<shell::Channel> channel(std::uint64_t, std::uint64_t) override {
    return std::make_shared<DiscardingChannel>();
  }

  std::filesystem::path resource_dir() const override { return "/nonexistent/tarnvell-fuzz"; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::uint8_t selector = data[0];
  const std::string args(reinterpret_cast<const char*>(data + 1), size - 1);

  core::AppState state;
  // Any path the input names is opened at most: the first read fails, so a large or special
  // file costs nothing, and one processor keeps the engine on this thread.
  state.engine.processor_count = 1;
  state.engine.read = [](int, void*, std::size_t) -> ssize_t {
    errno = EIO;
    return -1;
  };
  state.help_sandbox_prefix = "/nonexistent/tarnvell-fuzz";
  state.sandbox.marker_file = "/nonexistent/tarnvell-fuzz/.flatpak-info";
  state.sandbox.environment = [](const char*) -> std::optional<std::string> {
    return std::nullopt;
  };
  InlineWorkers workers;
  state.workers = &workers;
  InlinePlatform platform;
  const shell::CommandHandler handler = core::make_command_handler(state);

  const std::size_t pick = selector % (std::size(COMMANDS) + std::size(OUTSIDE_NAMES));
  const bool inside = pick < std::size(COMMANDS);
  const std::string name(inside ? COMMANDS[pick] : OUTSIDE_NAMES[pick - std::size(COMMANDS)]);

  auto reply = std::make_shared<RecordingReply>();
  const bool taken = handler(shell::CommandCall{name, args, reply, &platform});
  if (!inside) {
    require(!taken, "a name outside the table was taken");
    require(reply->count == 0, "a declined call was answered");
    return 0;
  }
  require(taken, "a command of the table was declined");
  require(reply->count == 1, "a call was not answered exactly once");
  require(is_valid_utf8(reply->text), "an answer is not valid UTF-8");
  // Five commands read arguments; text that is not a JSON object must stop them at decoding.
  const bool reads_args = name != "is_flatpak" && name != "open_help_documentation";
  const auto parsed = nlohmann::json::parse(args, nullptr, false);
  if (reads_args && (parsed.is_discarded() || !parsed.is_object())) {
    // An unpaired surrogate escape is the one parse failure told in plain words.
    const bool refused_as_such = reply->text.starts_with("invalid args `") ||
                                 reply->text == core::UNPAIRED_SURROGATE_IN_TEXT ||
                                 reply->text == core::UNPAIRED_SURROGATE_IN_PATH;
    require(!reply->resolved && refused_as_such,
            "arguments that are not an object were not refused as such");
  }
  if (reply->resolved) {
    require(nlohmann::json::accept(reply->text), "a resolved answer is not JSON");
  } else {
    require(!reply->text.empty(), "an error without text");
  }
  return 0;
}
