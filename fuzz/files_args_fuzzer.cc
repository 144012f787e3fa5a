// The many-files and export commands' argument objects, through the very handler the bridge calls.
// The first byte picks the command (and, by its high bit, whether the save dialog answers); the
// rest is the argument text exactly as a page could post it.
//
// Every call must answer exactly once before the handler returns, an answer must be valid UTF-8, a
// resolved answer JSON, and arguments that are not an object must be refused as such
// (fuzz/command_fuzzing.h). Nothing is walked, written or shown: every calculation id counts as
// already seen, so a decoded calculation answers cancelled at once, and the save dialog is
// dismissed after the list or the table has been rendered, or answers a path in a folder that does
// not exist, whose file goes to /dev/null. A checksum list so written answers what it left out,
// each a path in the page's form.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "fuzz/command_fuzzing.h"
#include "tarnvell/page_path.h"

namespace {

constexpr std::string_view COMMANDS[] = {
    "calculate_files_hash", "cancel_files_hash", "save_checksum_file",
    "export_file_hashes",   "classify_paths",    "export_verify_report",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::string args(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string name(COMMANDS[(data[0] & 0x7f) % std::size(COMMANDS)]);
  const bool dialog_answers = (data[0] & 0x80) != 0;

  tarnvell::fuzz::CommandFuzz fuzz("fuzz_files_args");
  if (dialog_answers) {
    fuzz.platform.save_answer = "/nonexistent-tarnvell-fuzz/list";
    fuzz.state.export_ops.open = [](const char*, int, mode_t) {
      return ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    };
    fuzz.state.export_ops.fsync = [](int) { return 0; };
    fuzz.state.export_ops.rename = [](const char*, const char*) { return 0; };
  }
  auto highest =
      fuzz.state.files_hash_cancel.register_id(std::numeric_limits<std::uint64_t>::max());
  fuzz.require(highest && *highest, "the registry refused the first id");
  fuzz.state.files_hash_cancel.release(**highest);

  const auto answer = fuzz.call(name, args);
  fuzz.require(answer.has_value(), "a command was declined");
  if (answer->resolved && name == "calculate_files_hash") {
    fuzz.require(answer->text == R"({"status":"cancelled"})", "a calculation ran");
  }
  if (answer->resolved && name == "save_checksum_file") {
    const auto saved = nlohmann::json::parse(answer->text);
    if (!dialog_answers) {
      fuzz.require(saved == false, "a dismissed dialog did not answer false");
    } else {
      fuzz.require(saved.is_object() && saved["written"] == true && saved["leftOut"].is_array(),
                   "a written list did not answer what it left out");
      for (const auto& path : saved["leftOut"]) {
        fuzz.require(path.is_string() && tarnvell::decode_page_path(path.get<std::string>()),
                     "a left-out name is not a path in the page's form");
      }
    }
  }
  return 0;
}
