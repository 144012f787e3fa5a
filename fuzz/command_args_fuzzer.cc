// The commands' argument objects (those of the many-files and export commands are
// files_args_fuzzer.cc's), through the very handler the bridge calls. The first byte picks the
// command, or with its top bit set a name outside the table, so that a command added to the list
// leaves every seed naming what it named; the rest is the argument text exactly as a page could
// post it, whether or not it is an object.
//
// Every call of a known command must answer exactly once before the handler returns, an answer
// must be valid UTF-8, and a resolved answer must be JSON (fuzz/command_fuzzing.h). A name
// outside the table must be declined without an answer.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/command_fuzzing.h"

namespace {

constexpr std::string_view COMMANDS[] = {
    "calculate_file_hash",
    "cancel_file_hash",
    "calculate_text_hash",
    "cancel_text_hash",
    "export_hashes",
    "open_help_documentation",
    "is_flatpak",
    "take_opened_paths",
    "verify_checksum_list",
    "cancel_verify",
    "find_published_digest",
    "check_file_signatures",
    "cancel_signature_check",
    "describe_key_file",
    "add_key_file",
    "list_keys",
    "remove_key",
    "open_containing_folder",
    "save_file_manager_settings",
};

constexpr std::string_view OUTSIDE_NAMES[] = {
    "", "Calculate_file_hash", "calculate_file_hash ", "plugin:opener|open_url", "__proto__",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::uint8_t selector = data[0];
  const std::string args(reinterpret_cast<const char*>(data + 1), size - 1);

  tarnvell::fuzz::CommandFuzz fuzz("fuzz_command_args");
  // Any path the input names is opened at most: the first read fails, so a large or special
  // file costs nothing, and one processor keeps the engine on this thread.
  fuzz.state.engine.processor_count = 1;
  fuzz.state.engine.read = [](int, void*, std::size_t) -> ssize_t {
    errno = EIO;
    return -1;
  };
  fuzz.state.help_sandbox_prefix = "/nonexistent/tarnvell-fuzz";
  fuzz.state.sandbox.marker_file = "/nonexistent/tarnvell-fuzz/.flatpak-info";
  fuzz.state.sandbox.environment = [](const char*) -> std::optional<std::string> {
    return std::nullopt;
  };
  fuzz.platform.resources = "/nonexistent/tarnvell-fuzz";
  // Under a file, so that no folder can be made there even as root: nothing is ever written.
  fuzz.state.file_manager_settings_folder = "/dev/null/tarnvell-fuzz";

  const bool inside = (selector & 0x80) == 0;
  const std::string name(inside ? COMMANDS[selector % std::size(COMMANDS)]
                                : OUTSIDE_NAMES[(selector & 0x7F) % std::size(OUTSIDE_NAMES)]);
  // A decoded verification answers cancelled at once: its id counts as seen already, so no list
  // is read and no file hashed.
  auto highest = fuzz.state.verify_cancel.register_id(std::numeric_limits<std::uint64_t>::max());
  fuzz.require(highest && *highest, "the registry refused the first id");
  fuzz.state.verify_cancel.release(**highest);
  // The same for a file's signature check; and a key file a path names never reaches a gpg.
  auto signatures =
      fuzz.state.signature_cancel.register_id(std::numeric_limits<std::uint64_t>::max());
  fuzz.require(signatures && *signatures, "the signature registry refused the first id");
  fuzz.state.signature_cancel.release(**signatures);
  fuzz.state.keys.gpg_program = "/nonexistent/tarnvell-fuzz/gpg";
  fuzz.state.keys.own_keyring = "/nonexistent/tarnvell-fuzz/keyring";
  fuzz.state.keys.ed25519_key_dir = "/nonexistent/tarnvell-fuzz/signify";

  // These read no arguments; text that is not a JSON object must stop the others at decoding.
  const bool reads_args = name != "is_flatpak" && name != "open_help_documentation" &&
                          name != "take_opened_paths" && name != "list_keys";
  const bool taken = fuzz.call(name, args, reads_args).has_value();
  fuzz.require(taken == inside, inside ? "a command of the table was declined"
                                       : "a name outside the table was taken");
  return 0;
}
