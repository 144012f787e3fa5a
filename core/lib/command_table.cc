/*
 * Builds the shell's command handler: a closure over the AppState that looks at each call's name,
 * answers the short commands at once through answer_with, and sends the others to a background
 * worker as a runner function with its failure prefix. Each runner decodes its JSON arguments
 * through CommandArgs and returns the first decoding error as the call's error text. Otherwise it
 * hands the values to the hash, export or help functions. A name the handler does not know returns
 * false.
 */
#include "core/lib/command_table.h"

#include <cassert>
#include <memory>
#include <string>
#include <utility>

#include "core/lib/background_task.h"
#include "core/lib/command_args.h"
#include "core/lib/export_hashes.h"
#include "core/lib/hash_commands.h"
#include "core/lib/help_document.h"
#include "core/lib/sandbox.h"

namespace tarnvell::core {
namespace {

// Put before the text of an exception that escapes a background runner of that kind.
constexpr const char* HASH_TASK_FAILED = "Hash task failed: ";
constexpr const char* EXPORT_TASK_FAILED = "Export task failed: ";
constexpr const char* HELP_TASK_FAILED = "Help task failed: ";
// Immediate commands have no task; this prefix only shows if one of them runs out of memory.
constexpr const char* COMMAND_FAILED = "Command failed: ";

Result<std::string> run_calculate_file_hash(AppState& state, const shell::CommandCall& call) {
  constexpr std::string_view NAME = "calculate_file_hash";
  auto args = CommandArgs::parse(NAME, call.args_json, "filePath");
  if (!args) {
    return fail(args.error());
  }
  auto path = args->string("filePath");
  if (!path) {
    return fail(path.error());
  }
  auto options = args->hash_options("options");
  if (!options) {
    return fail(options.error());
  }
  auto calc_id = args->u64("calcId");
  if (!calc_id) {
    return fail(calc_id.error());
  }
  // The progress channel is looked up on the call's platform by the id the page sent.
  auto channel_id = args->channel_id("onProgress");
  if (!channel_id) {
    return fail(channel_id.error());
  }
  return calculate_file_hash(state.file_hash_cancel, *path, *options, *calc_id,
                             call.platform->channel(*channel_id), state.engine);
}

Result<std::string> run_calculate_text_hash(AppState& state, const shell::CommandCall& call) {
  constexpr std::string_view NAME = "calculate_text_hash";
  auto args = CommandArgs::parse(NAME, call.args_json, "text");
  if (!args) {
    return fail(args.error());
  }
  auto text = args->string("text");
  if (!text) {
    return fail(text.error());
  }
  auto options = args->hash_options("options");
  if (!options) {
    return fail(options.error());
  }
  auto calc_id = args->u64("calcId");
  if (!calc_id) {
    return fail(calc_id.error());
  }
  return calculate_text_hash(state.text_hash_cancel, *text, *options, *calc_id, state.engine);
}

Result<std::string> run_cancel(CancelRegistry& registry, std::string_view name,
                               const shell::CommandCall& call) {
  // `name` is the command's own, "cancel_file_hash" or "cancel_text_hash", as the other runners
  // pass theirs.
  auto args = CommandArgs::parse(name, call.args_json, "calcId");
  if (!args) {
    return fail(args.error());
  }
  // optional_u64 accepts a missing calcId, which is passed on as an absent id.
  auto calc_id = args->optional_u64("calcId");
  if (!calc_id) {
    return fail(calc_id.error());
  }
  return cancel_hash(registry, *calc_id);
}

Result<std::string> run_export_hashes(AppState& state, const shell::CommandCall& call) {
  constexpr std::string_view NAME = "export_hashes";
  auto args = CommandArgs::parse(NAME, call.args_json, "format");
  if (!args) {
    return fail(args.error());
  }
  auto format = args->string("format");
  if (!format) {
    return fail(format.error());
  }
  auto default_name = args->string("defaultFileName");
  if (!default_name) {
    return fail(default_name.error());
  }
  auto hashes = args->hash_results("hashes");
  if (!hashes) {
    return fail(hashes.error());
  }
  return export_hashes(*call.platform, *format, *default_name, *hashes, state.export_ops);
}

Result<std::string> run_open_help_documentation(AppState& state, const shell::CommandCall& call) {
  std::filesystem::path resource_dir;
  try {
    resource_dir = call.platform->resource_dir();
  } catch (const std::exception&) {
    // A resolver that cannot answer only removes the first candidate.
    resource_dir.clear();
  }
  const auto candidates = help_document_candidates(resource_dir, state.help_sandbox_prefix);
  auto opened = open_help_documentation(*call.platform, candidates);
  if (!opened) {
    return fail(opened.error());
  }
  // Success carries no value, so the answer is the JSON literal null.
  return std::string("null");
}

}  // namespace

shell::CommandHandler make_command_handler(AppState& state) {
  // The handler keeps a reference to `state`, which must outlive it and every background call
  // still running.
  return [&state](const shell::CommandCall& call) -> bool {
    const std::string& name = call.name;
    assert(call.reply != nullptr);

    // Immediate commands: short, non-blocking, answered before returning.
    if (name == "is_flatpak") {
      // These lambdas capture by reference: answer_with runs them before the handler returns,
      // while `call` still lives.
      answer_with(*call.reply, COMMAND_FAILED, [&state]() -> Result<std::string> {
        return std::string(is_flatpak(state.sandbox) ? "true" : "false");
      });
      return true;
    }
    if (name == "cancel_file_hash") {
      answer_with(*call.reply, COMMAND_FAILED,
                  [&] { return run_cancel(state.file_hash_cancel, name, call); });
      return true;
    }
    if (name == "cancel_text_hash") {
      answer_with(*call.reply, COMMAND_FAILED,
                  [&] { return run_cancel(state.text_hash_cancel, name, call); });
      return true;
    }

    // Background commands: decoding and all blocking work happen on a worker. The call is
    // copied because the shell's own copy ends when this handler returns.
    using Runner = Result<std::string> (*)(AppState&, const shell::CommandCall&);
    // Both stay null only on the path that returns false.
    Runner runner = nullptr;
    const char* failure_prefix = nullptr;
    if (name == "calculate_file_hash") {
      runner = &run_calculate_file_hash;
      failure_prefix = HASH_TASK_FAILED;
    } else if (name == "calculate_text_hash") {
      runner = &run_calculate_text_hash;
      failure_prefix = HASH_TASK_FAILED;
    } else if (name == "export_hashes") {
      runner = &run_export_hashes;
      failure_prefix = EXPORT_TASK_FAILED;
    } else if (name == "open_help_documentation") {
      runner = &run_open_help_documentation;
      failure_prefix = HELP_TASK_FAILED;
    } else {
      // Unknown name: nothing is answered here, and false tells the shell so.
      return false;
    }
    assert(call.platform != nullptr);
    // The call's platform also serves as the workers; the lambda holds the runner pointer and a
    // copy of the call by value and only `state` by reference.
    run_background(*call.platform, call.reply, failure_prefix,
                   [&state, runner, own_call = call] { return runner(state, own_call); });
    return true;
  };
}

}  // namespace tarnvell::core
