/*
 * Maps the command names the page sends to functions that decode each call's JSON arguments and
 * pass them to the matching core routine. Each run_ function reads its arguments with CommandArgs
 * in a fixed order and returns the first decoding error through fail, so nothing starts on a bad
 * call. Valid values go on together with pieces of AppState (cancel registries, engine settings,
 * export operations, keys) and with channels the platform opens for the call's document. COMMANDS
 * pairs each name with how it runs, its failure prefix, its function and its buffer size.
 * make_command_handler dispatches through that table, while make_document_changed_handler
 * publishes the document number that still_wanted compares against and cancels the running
 * calculations.
 */
#include "core/commands/command_table.h"

#include <array>
#include <cassert>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/checksums/published_digest.h"
#include "core/commands/command_args.h"
#include "core/commands/compare_commands.h"
#include "core/commands/file_manager_commands.h"
#include "core/commands/files_commands.h"
#include "core/commands/hash_commands.h"
#include "core/commands/help_document.h"
#include "core/commands/open_folder.h"
#include "core/commands/path_kinds.h"
#include "core/commands/sandbox.h"
#include "core/commands/signature_commands.h"
#include "core/commands/verify_commands.h"
#include "core/commands/verify_json.h"
#include "core/export/save_checksum_file.h"
#include "core/export/save_export.h"
#include "core/runtime/background_task.h"
#include "hasher/catalogue.h"

namespace tarnvell::core {
namespace {

// Each table entry names one of these prefixes; answer_with or run_background puts it in front of
// the description of an exception that escapes the command's body.
constexpr const char* HASH_TASK_FAILED = "Hash task failed: ";
constexpr const char* EXPORT_TASK_FAILED = "Export task failed: ";
constexpr const char* HELP_TASK_FAILED = "Help task failed: ";
constexpr const char* SIGNATURE_TASK_FAILED = "Signature task failed: ";
// Immediate commands have no task; this prefix only shows if one of them runs out of memory.
constexpr const char* COMMAND_FAILED = "Command failed: ";

// Arguments this large (a text of a megabyte and more) leave the allocator holding several times
// their size once the command has answered.
constexpr std::size_t LARGE_ARGUMENTS = 1 << 20;

// Whether no newer document than the call's has been reported. Calls made without a page
// (document 0) are always wanted.
StillWanted still_wanted(const AppState& state, const shell::CommandCall& call) {
  // The document number is copied when the call is decoded, but the state's number is read on
  // every check. Example: a call from document 3 keeps answering true until a reload stores 4, and
  // from then 3 >= 4 is false. Because state is held by reference, the returned check must not
  // outlive it.
  return [&state, document = call.document] {
    return document == 0 || document >= state.document.load();
  };
}

// Decodes the path, hash options, calcId and progress channel id in that order; any failure
// answers before a calculation is registered.
Result<std::string> run_calculate_file_hash(AppState& state, const shell::CommandCall& call) {
  constexpr std::string_view NAME = "calculate_file_hash";
  auto args = CommandArgs::parse(NAME, call.args_json, "filePath", {"filePath"});
  if (!args) {
    return fail(args.error());
  }
  auto path = args->path("filePath");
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
  auto channel_id = args->channel_id("onProgress");
  if (!channel_id) {
    return fail(channel_id.error());
  }
  // The file_hash_cancel registry and calcId passed here are what cancel_file_hash later reaches
  // with the same id. The progress channel is opened for the call's own document.
  return calculate_file_hash(state.file_hash_cancel, *path, *options, *calc_id,
                             call.platform->channel(call.document, *channel_id), state.engine,
                             still_wanted(state, call));
}

// Text hashing sends no progress: it reads no channel id, and its result comes back only as the
// answer.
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
  return calculate_text_hash(state.text_hash_cancel, *text, *options, *calc_id, state.engine,
                             still_wanted(state, call));
}

// Shared by every cancel command, each of which passes its own registry and name. calcId is
// optional: when it is missing, an empty value goes to cancel_hash unchanged.
Result<std::string> run_cancel(CancelRegistry& registry, std::string_view name,
                               const shell::CommandCall& call) {
  auto args = CommandArgs::parse(name, call.args_json, "calcId");
  if (!args) {
    return fail(args.error());
  }
  auto calc_id = args->optional_u64("calcId");
  if (!calc_id) {
    return fail(calc_id.error());
  }
  return cancel_hash(registry, *calc_id);
}

// The exports read the same three arguments: the format, the name the dialog proposes and the
// rows under `rows_key`.
template <class Row>
Result<std::string> run_export(AppState& state, const shell::CommandCall& call,
                               std::string_view name, std::string_view rows_key,
                               Result<std::vector<Row>> (CommandArgs::*read_rows)(std::string_view)
                                   const,
                               Result<std::string> (*save)(shell::Platform&, std::string_view,
                                                           const std::string&, std::span<const Row>,
                                                           const FileWriteOps&)) {
  // read_rows is a CommandArgs member pointer that decodes the array under rows_key into Row
  // values. save receives the platform, the format string, the proposed file name, the rows and
  // the state's write operations.
  auto args = CommandArgs::parse(name, call.args_json, "format", {"defaultFileName"});
  if (!args) {
    return fail(args.error());
  }
  auto format = args->string("format");
  if (!format) {
    return fail(format.error());
  }
  auto default_name = args->file_name("defaultFileName");
  if (!default_name) {
    return fail(default_name.error());
  }
  // Calls the member pointer on the parsed arguments; a rows key that fails to decode answers its
  // error before any dialog is shown.
  auto rows = ((*args).*read_rows)(rows_key);
  if (!rows) {
    return fail(rows.error());
  }
  // The vector decoded above turns into the span save expects, and it lives until save returns.
  return save(*call.platform, *format, *default_name, *rows, state.export_ops);
}

Result<std::string> run_export_hashes(AppState& state, const shell::CommandCall& call) {
  return run_export(state, call, "export_hashes", "hashes", &CommandArgs::hash_results,
                    &export_hashes);
}

// Reads no arguments: the answer depends only on the resource directory and the state's sandbox
// prefix.
Result<std::string> run_open_help_documentation(AppState& state, const shell::CommandCall& call) {
  std::filesystem::path resource_dir;
  try {
    resource_dir = call.platform->resource_dir();
  } catch (const std::exception&) {
    // A resolver that cannot answer only removes the first candidate.
    resource_dir.clear();
  }
  // Even with an empty resource directory, a list is still built, so the help can be opened from
  // the candidates that remain.
  const auto candidates = help_document_candidates(resource_dir, state.help_sandbox_prefix);
  auto opened = open_help_documentation(*call.platform, candidates);
  if (!opened) {
    return fail(opened.error());
  }
  // On success the answer is the JSON literal null, not an empty string.
  return std::string("null");
}

// The platform opens the folder; the answer is null on success and carries the platform's error
// otherwise.
Result<std::string> run_open_containing_folder(AppState&, const shell::CommandCall& call) {
  constexpr std::string_view NAME = "open_containing_folder";
  auto args = CommandArgs::parse(NAME, call.args_json, "path", {"path"});
  if (!args) {
    return fail(args.error());
  }
  auto path = args->required_path("path");
  if (!path) {
    return fail(path.error());
  }
  auto opened = open_containing_folder(*call.platform, *path);
  if (!opened) {
    return fail(opened.error());
  }
  return std::string("null");
}

// The answer is the JSON boolean as text, built from the state's sandbox information without
// reading any arguments.
Result<std::string> run_is_flatpak(AppState& state, const shell::CommandCall&) {
  return std::string(is_flatpak(state.sandbox) ? "true" : "false");
}

Result<std::string> run_cancel_file_hash(AppState& state, const shell::CommandCall& call) {
  return run_cancel(state.file_hash_cancel, "cancel_file_hash", call);
}

Result<std::string> run_cancel_text_hash(AppState& state, const shell::CommandCall& call) {
  return run_cancel(state.text_hash_cancel, "cancel_text_hash", call);
}

// Like the single-file hash, but with two channels: progress goes to onProgress and per-file
// results to onResult, both opened for the call's document.
Result<std::string> run_calculate_files_hash(AppState& state, const shell::CommandCall& call) {
  constexpr std::string_view NAME = "calculate_files_hash";
  auto args = CommandArgs::parse(NAME, call.args_json, "paths", {"paths"});
  if (!args) {
    return fail(args.error());
  }
  auto paths = args->paths("paths");
  if (!paths) {
    return fail(paths.error());
  }
  auto options = args->hash_options("options");
  if (!options) {
    return fail(options.error());
  }
  auto calc_id = args->u64("calcId");
  if (!calc_id) {
    return fail(calc_id.error());
  }
  auto progress = args->channel_id("onProgress");
  if (!progress) {
    return fail(progress.error());
  }
  auto results = args->channel_id("onResult");
  if (!results) {
    return fail(results.error());
  }
  // files_hash_cancel is separate from the single-file registry, so cancelling one kind of hashing
  // leaves the other running.
  return calculate_files_hash(state.files_hash_cancel, *paths, *options, *calc_id,
                              call.platform->channel(call.document, *progress),
                              call.platform->channel(call.document, *results), state.engine,
                              still_wanted(state, call));
}

Result<std::string> run_cancel_files_hash(AppState& state, const shell::CommandCall& call) {
  return run_cancel(state.files_hash_cancel, "cancel_files_hash", call);
}

// Decodes the format id, algorithm, default file name, optional root and the entries, and then
// hands the save to save_checksum_file.
Result<std::string> run_save_checksum_file(AppState& state, const shell::CommandCall& call) {
  constexpr std::string_view NAME = "save_checksum_file";
  auto args = CommandArgs::parse(NAME, call.args_json, "format", {"defaultFileName", "root"});
  if (!args) {
    return fail(args.error());
  }
  auto format_id = args->string("format");
  if (!format_id) {
    return fail(format_id.error());
  }
  // An id that names no checksum format is rejected along with the id itself. Example: the id
  // "xyz" answers "Unsupported checksum format: xyz".
  const auto format = checksum_format_from_id(*format_id);
  if (!format) {
    return fail("Unsupported checksum format: " + *format_id);
  }
  auto algorithm = args->algorithm("algorithm");
  if (!algorithm) {
    return fail(algorithm.error());
  }
  auto default_name = args->file_name("defaultFileName");
  if (!default_name) {
    return fail(default_name.error());
  }
  // optional_path lets the root be absent; whatever value it produces is moved into the request
  // with the default name.
  auto root = args->optional_path("root");
  if (!root) {
    return fail(root.error());
  }
  auto entries = args->checksum_entries("entries");
  if (!entries) {
    return fail(entries.error());
  }
  return save_checksum_file(*call.platform,
                            ChecksumSaveRequest{*format, *algorithm, std::move(*default_name),
                                                std::move(*root), *entries},
                            state.export_ops);
}

Result<std::string> run_export_file_hashes(AppState& state, const shell::CommandCall& call) {
  return run_export(state, call, "export_file_hashes", "files", &CommandArgs::exported_files,
                    &export_file_hashes);
}

Result<std::string> run_export_verify_report(AppState& state, const shell::CommandCall& call) {
  return run_export(state, call, "export_verify_report", "rows", &CommandArgs::report_rows,
                    &export_verify_report);
}

// Reads only the paths and needs no state; path_kinds_json builds the answer from the paths alone.
Result<std::string> run_classify_paths(AppState&, const shell::CommandCall& call) {
  constexpr std::string_view NAME = "classify_paths";
  auto args = CommandArgs::parse(NAME, call.args_json, "paths", {"paths"});
  if (!args) {
    return fail(args.error());
  }
  auto paths = args->paths("paths");
  if (!paths) {
    return fail(paths.error());
  }
  return path_kinds_json(*paths);
}

// Takes no arguments; the answer is whatever JSON the state's opened-paths store gives back.
Result<std::string> run_take_opened_paths(AppState& state, const shell::CommandCall&) {
  return state.opened_paths.take_json();
}

// The keys the program knows, and the system's keyrings when the call's setting turns them on.
KeySources keys_for(const AppState& state, bool system_keyrings) {
  // Works on a copy, so the per-call setting never changes state.keys. Example: with the argument
  // false, the copy has system_keyrings false even when the stored keys say true.
  KeySources keys = state.keys;
  keys.system_keyrings = system_keyrings;
  return keys;
}

// Verifies a checksum list, with progress and results sent on two channels; it is cancelled
// through verify_cancel.
Result<std::string> run_verify_checksum_list(AppState& state, const shell::CommandCall& call) {
  constexpr std::string_view NAME = "verify_checksum_list";
  auto args = CommandArgs::parse(NAME, call.args_json, "listPath", {"listPath"});
  if (!args) {
    return fail(args.error());
  }
  auto list_path = args->required_path("listPath");
  if (!list_path) {
    return fail(list_path.error());
  }
  auto calc_id = args->u64("calcId");
  if (!calc_id) {
    return fail(calc_id.error());
  }
  auto progress = args->channel_id("onProgress");
  if (!progress) {
    return fail(progress.error());
  }
  auto results = args->channel_id("onResult");
  if (!results) {
    return fail(results.error());
  }
  // The call passes false as the default, and the decoded value chooses through keys_for whether
  // the system keyrings join the known keys.
  auto system_keyrings = args->flag("systemKeyrings", false);
  if (!system_keyrings) {
    return fail(system_keyrings.error());
  }
  return verify_checksum_list(state.verify_cancel, *list_path, *calc_id,
                              call.platform->channel(call.document, *progress),
                              call.platform->channel(call.document, *results), state.engine,
                              still_wanted(state, call), keys_for(state, *system_keyrings));
}

Result<std::string> run_cancel_verify(AppState& state, const shell::CommandCall& call) {
  return run_cancel(state.verify_cancel, "cancel_verify", call);
}

// Looks up a digest published for the file and serialises it; it touches no state.
Result<std::string> run_find_published_digest(AppState&, const shell::CommandCall& call) {
  constexpr std::string_view NAME = "find_published_digest";
  auto args = CommandArgs::parse(NAME, call.args_json, "filePath", {"filePath"});
  if (!args) {
    return fail(args.error());
  }
  auto path = args->required_path("filePath");
  if (!path) {
    return fail(path.error());
  }
  return published_digest_json(find_published_digest(*path));
}

// The properties are decoded with the hash-options reader, wrapped in FileManagerSettings and
// written into the state's settings folder using the export write operations.
Result<std::string> run_save_file_manager_settings(AppState& state,
                                                   const shell::CommandCall& call) {
  constexpr std::string_view NAME = "save_file_manager_settings";
  auto args = CommandArgs::parse(NAME, call.args_json, "properties");
  if (!args) {
    return fail(args.error());
  }
  auto properties = args->hash_options("properties");
  if (!properties) {
    return fail(properties.error());
  }
  return save_file_manager_settings(state.file_manager_settings_folder,
                                    FileManagerSettings{*properties}, state.export_ops);
}

// Reads two flags, both with false as their default, then the calcId and a single result channel;
// this command opens no progress channel.
Result<std::string> run_check_file_signatures(AppState& state, const shell::CommandCall& call) {
  constexpr std::string_view NAME = "check_file_signatures";
  auto args = CommandArgs::parse(NAME, call.args_json, "filePath", {"filePath"});
  if (!args) {
    return fail(args.error());
  }
  auto path = args->required_path("filePath");
  if (!path) {
    return fail(path.error());
  }
  auto with_published = args->flag("withPublished", false);
  if (!with_published) {
    return fail(with_published.error());
  }
  auto system_keyrings = args->flag("systemKeyrings", false);
  if (!system_keyrings) {
    return fail(system_keyrings.error());
  }
  auto calc_id = args->u64("calcId");
  if (!calc_id) {
    return fail(calc_id.error());
  }
  auto results = args->channel_id("onResult");
  if (!results) {
    return fail(results.error());
  }
  // signature_cancel is the registry that cancel_signature_check reaches, and the keys passed are
  // the per-call copy from keys_for.
  return check_file_signatures(
      state.signature_cancel, *path, *with_published, keys_for(state, *system_keyrings), *calc_id,
      call.platform->channel(call.document, *results), still_wanted(state, call));
}

Result<std::string> run_cancel_signature_check(AppState& state, const shell::CommandCall& call) {
  return run_cancel(state.signature_cancel, "cancel_signature_check", call);
}

// Each key command passes state.keys itself rather than a copy, together with the still-wanted
// check, to its answer function.
Result<std::string> run_describe_key_file(AppState& state, const shell::CommandCall& call) {
  constexpr std::string_view NAME = "describe_key_file";
  auto args = CommandArgs::parse(NAME, call.args_json, "keyPath", {"keyPath"});
  if (!args) {
    return fail(args.error());
  }
  auto path = args->required_path("keyPath");
  if (!path) {
    return fail(path.error());
  }
  return describe_key_answer(*path, state.keys, still_wanted(state, call));
}

Result<std::string> run_add_key_file(AppState& state, const shell::CommandCall& call) {
  constexpr std::string_view NAME = "add_key_file";
  auto args = CommandArgs::parse(NAME, call.args_json, "keyPath", {"keyPath"});
  if (!args) {
    return fail(args.error());
  }
  auto path = args->required_path("keyPath");
  if (!path) {
    return fail(path.error());
  }
  // Reads the fingerprints to add from the key file at keyPath.
  auto fingerprints = args->fingerprints("fingerprints");
  if (!fingerprints) {
    return fail(fingerprints.error());
  }
  return add_key_answer(*path, *fingerprints, state.keys, still_wanted(state, call));
}

Result<std::string> run_list_keys(AppState& state, const shell::CommandCall& call) {
  return list_keys_answer(state.keys, still_wanted(state, call));
}

Result<std::string> run_remove_key(AppState& state, const shell::CommandCall& call) {
  constexpr std::string_view NAME = "remove_key";
  auto args = CommandArgs::parse(NAME, call.args_json, "fingerprint");
  if (!args) {
    return fail(args.error());
  }
  auto fingerprint = args->fingerprint("fingerprint");
  if (!fingerprint) {
    return fail(fingerprint.error());
  }
  return remove_key_answer(*fingerprint, state.keys, still_wanted(state, call));
}

// Reads two required paths, the algorithm, the everyDigest flag, the calcId and two channel ids
// before anything is compared.
Result<std::string> run_compare_paths(AppState& state, const shell::CommandCall& call) {
  constexpr std::string_view NAME = "compare_paths";
  auto args = CommandArgs::parse(NAME, call.args_json, "left", {"left", "right"});
  if (!args) {
    return fail(args.error());
  }
  auto left = args->required_path("left");
  if (!left) {
    return fail(left.error());
  }
  auto right = args->required_path("right");
  if (!right) {
    return fail(right.error());
  }
  auto algorithm = args->algorithm("algorithm");
  if (!algorithm) {
    return fail(algorithm.error());
  }
  // Unlike the other flags here, everyDigest is read without a default value being passed.
  auto every_digest = args->flag("everyDigest");
  if (!every_digest) {
    return fail(every_digest.error());
  }
  auto calc_id = args->u64("calcId");
  if (!calc_id) {
    return fail(calc_id.error());
  }
  auto progress = args->channel_id("onProgress");
  if (!progress) {
    return fail(progress.error());
  }
  auto results = args->channel_id("onResult");
  if (!results) {
    return fail(results.error());
  }
  // true selects FolderDigests::every_file and false selects where_needed. compare_cancel is the
  // registry that cancel_compare reaches.
  return compare_paths(state.compare_cancel, *left, *right, *algorithm,
                       *every_digest ? FolderDigests::every_file : FolderDigests::where_needed,
                       *calc_id, call.platform->channel(call.document, *progress),
                       call.platform->channel(call.document, *results), state.engine,
                       still_wanted(state, call));
}

Result<std::string> run_cancel_compare(AppState& state, const shell::CommandCall& call) {
  return run_cancel(state.compare_cancel, "cancel_compare", call);
}

Result<std::string> run_export_comparison(AppState& state, const shell::CommandCall& call) {
  return run_export(state, call, "export_comparison", "rows", &CommandArgs::comparison_rows,
                    &export_comparison);
}

// immediate bodies run inside the handler before it returns; background bodies go to the state's
// workers.
enum class RunsAs { immediate, background };

// Whether a command allocates large buffers whatever its arguments (a file's chunks).
enum class Buffers { small, large };

// One row of the dispatch table. buffers defaults to small, so only the rows that name
// Buffers::large have their memory returned after they run.
struct CommandEntry {
  std::string_view name;
  RunsAs runs_as;
  // Prefixes the description of an exception that escapes the body.
  const char* failure_prefix;
  Result<std::string> (*run)(AppState& state, const shell::CommandCall& call);
  Buffers buffers = Buffers::small;
};

// find_command stops at the first matching name, so each name must appear only once for its row to
// be reachable. Only the cancel commands and is_flatpak run immediately, and four rows ask for
// large buffers.
constexpr CommandEntry COMMANDS[] = {
    {"calculate_file_hash", RunsAs::background, HASH_TASK_FAILED, &run_calculate_file_hash,
     Buffers::large},
    {"cancel_file_hash", RunsAs::immediate, COMMAND_FAILED, &run_cancel_file_hash},
    {"calculate_text_hash", RunsAs::background, HASH_TASK_FAILED, &run_calculate_text_hash},
    {"cancel_text_hash", RunsAs::immediate, COMMAND_FAILED, &run_cancel_text_hash},
    {"export_hashes", RunsAs::background, EXPORT_TASK_FAILED, &run_export_hashes},
    {"open_help_documentation", RunsAs::background, HELP_TASK_FAILED, &run_open_help_documentation},
    {"is_flatpak", RunsAs::immediate, COMMAND_FAILED, &run_is_flatpak},
    {"calculate_files_hash", RunsAs::background, HASH_TASK_FAILED, &run_calculate_files_hash,
     Buffers::large},
    {"cancel_files_hash", RunsAs::immediate, COMMAND_FAILED, &run_cancel_files_hash},
    {"save_checksum_file", RunsAs::background, EXPORT_TASK_FAILED, &run_save_checksum_file},
    {"export_file_hashes", RunsAs::background, EXPORT_TASK_FAILED, &run_export_file_hashes},
    {"classify_paths", RunsAs::background, COMMAND_FAILED, &run_classify_paths},
    {"take_opened_paths", RunsAs::background, COMMAND_FAILED, &run_take_opened_paths},
    {"verify_checksum_list", RunsAs::background, HASH_TASK_FAILED, &run_verify_checksum_list,
     Buffers::large},
    {"cancel_verify", RunsAs::immediate, COMMAND_FAILED, &run_cancel_verify},
    {"find_published_digest", RunsAs::background, COMMAND_FAILED, &run_find_published_digest},
    {"save_file_manager_settings", RunsAs::background, COMMAND_FAILED,
     &run_save_file_manager_settings},
    {"export_verify_report", RunsAs::background, EXPORT_TASK_FAILED, &run_export_verify_report},
    {"compare_paths", RunsAs::background, HASH_TASK_FAILED, &run_compare_paths, Buffers::large},
    {"cancel_compare", RunsAs::immediate, COMMAND_FAILED, &run_cancel_compare},
    {"export_comparison", RunsAs::background, EXPORT_TASK_FAILED, &run_export_comparison},
    {"check_file_signatures", RunsAs::background, SIGNATURE_TASK_FAILED,
     &run_check_file_signatures},
    {"cancel_signature_check", RunsAs::immediate, COMMAND_FAILED, &run_cancel_signature_check},
    {"describe_key_file", RunsAs::background, SIGNATURE_TASK_FAILED, &run_describe_key_file},
    {"add_key_file", RunsAs::background, SIGNATURE_TASK_FAILED, &run_add_key_file},
    {"list_keys", RunsAs::background, SIGNATURE_TASK_FAILED, &run_list_keys},
    {"remove_key", RunsAs::background, SIGNATURE_TASK_FAILED, &run_remove_key},
    {"open_containing_folder", RunsAs::background, COMMAND_FAILED, &run_open_containing_folder},
};

// Scans the table in order with an exact, case-sensitive comparison and returns null for an
// unknown name, which the handler turns into false.
const CommandEntry* find_command(std::string_view name) {
  for (const auto& entry : COMMANDS) {
    if (entry.name == name) {
      return &entry;
    }
  }
  return nullptr;
}

}  // namespace

// The handler returns true once it has taken charge of replying, whether the answer is sent before
// it returns or later from a worker.
shell::CommandHandler make_command_handler(AppState& state) {
  return [&state](const shell::CommandCall& call) -> bool {
    const CommandEntry* entry = find_command(call.name);
    if (entry == nullptr) {
      return false;
    }
    // Every call found in the table is answered through call.reply, so it must not be null.
    assert(call.reply != nullptr);
    if (entry->runs_as == RunsAs::immediate) {
      // Short and non-blocking: answered before the handler returns.
      answer_with(*call.reply, entry->failure_prefix, [&] { return entry->run(state, call); });
      return true;
    }
    // Decoding and all blocking work happen on a worker. The call is copied because the
    // shell's own copy ends when this handler returns.
    assert(state.workers != nullptr);
    // The memory is returned after a large-buffer command or after any call whose arguments reach
    // LARGE_ARGUMENTS. Example: a text hash over 2 MiB of text has args_json.size() of at least
    // 1048576, so it returns memory even though its row says small.
    const bool large = entry->buffers == Buffers::large || call.args_json.size() >= LARGE_ARGUMENTS;
    run_background(
        *state.workers, call.reply, entry->failure_prefix,
        [&state, entry, own_call = call] { return entry->run(state, own_call); },
        large ? Afterwards::return_memory : Afterwards::nothing);
    return true;
  };
}

// Exactly six registries are cancelled, all of them with an empty id. A registry that is added to
// AppState but not listed here keeps its active calculations running after a reload.
shell::DocumentChanged make_document_changed_handler(AppState& state) {
  return [&state](std::uint64_t document) {
    // Published before the cancels: a calculation that registers after them sees the new
    // number and cancels itself; one that registered before them is active and gets cancelled.
    state.document.store(document);
    // A broken registry cannot be cancelled through; its calculations were refused anyway.
    (void)state.file_hash_cancel.cancel(std::nullopt);
    (void)state.text_hash_cancel.cancel(std::nullopt);
    (void)state.files_hash_cancel.cancel(std::nullopt);
    (void)state.verify_cancel.cancel(std::nullopt);
    (void)state.compare_cancel.cancel(std::nullopt);
    (void)state.signature_cancel.cancel(std::nullopt);
  };
}

}  // namespace tarnvell::core
