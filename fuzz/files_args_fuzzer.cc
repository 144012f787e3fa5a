// The many-files and export commands' argument objects, through the very handler the bridge calls.
// The first byte picks the command; the rest is the argument text exactly as a page could post it.
//
// Every call must answer exactly once before the handler returns (background work runs inline
// here), an answer must be valid UTF-8, a resolved answer JSON, and arguments that are not an
// object must be refused as such. Nothing is walked, written or shown: every calculation id counts
// as already seen, so a decoded calculation answers cancelled at once, and the save dialog is
// always dismissed after the list or the table has been rendered.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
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
    "calculate_files_hash", "cancel_files_hash", "save_checksum_file",
    "export_file_hashes",   "classify_paths",    "export_verify_report",
};

void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "fuzz_files_args: %s\n", what);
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
    require(nlohmann::json::accept(json_message), "a channel message is not JSON");
    return true;
  }
};

class InlineWorkers : public core::Workers {
 public:
  void spawn(std::function<void()> work) override { work(); }
};

class DismissingPlatform : public shell::Platform {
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
  const std::string args(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string name(COMMANDS[data[0] % std::size(COMMANDS)]);

  core::AppState state;
  auto highest = state.files_hash_cancel.register_id(std::numeric_limits<std::uint64_t>::max());
  require(highest && *highest, "the registry refused the first id");
  state.files_hash_cancel.release(**highest);
  InlineWorkers workers;
  state.workers = &workers;
  DismissingPlatform platform;
  const shell::CommandHandler handler = core::make_command_handler(state);

  auto reply = std::make_shared<RecordingReply>();
  require(handler(shell::CommandCall{name, args, reply, &platform}), "a command was declined");
  require(reply->count == 1, "a call was not answered exactly once");
  require(is_valid_utf8(reply->text), "an answer is not valid UTF-8");
  const auto parsed = nlohmann::json::parse(args, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) {
    // An unpaired surrogate escape is the one parse failure told in plain words.
    require(!reply->resolved && (reply->text.starts_with("invalid args `") ||
                                 reply->text == core::UNPAIRED_SURROGATE_IN_TEXT ||
                                 reply->text == core::UNPAIRED_SURROGATE_IN_PATH),
            "arguments that are not an object were not refused as such");
  }
  if (reply->resolved) {
    require(nlohmann::json::accept(reply->text), "a resolved answer is not JSON");
    if (name == "calculate_files_hash") {
      require(reply->text == R"({"status":"cancelled"})", "a calculation ran");
    }
  } else {
    require(!reply->text.empty(), "an error without text");
  }
  return 0;
}
