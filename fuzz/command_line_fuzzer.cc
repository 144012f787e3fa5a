// The command line is whatever a desktop, a script or a user typed: each input is an argv, its
// arguments split at NUL (argv cannot hold one). The reading must pick exactly one outcome, and
// the paths it passes on (to open, or the two to compare) must be the arguments themselves, in
// order, never altered.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/app/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args;
  for (size_t start = 0; start <= input.size();) {
    const size_t end = std::min(input.find('\0', start), input.size());
    args.emplace_back(input.substr(start, end - start));
    start = end + 1;
  }

  auto command_line = tarnvell::core::parse_command_line(args);
  if (auto* compare = std::get_if<tarnvell::core::ComparePaths>(&command_line)) {
    // The same checks as for paths to open: a comparison is two of them.
    command_line = tarnvell::core::OpenPaths{{compare->left, compare->right}};
  }
  if (const auto* open = std::get_if<tarnvell::core::OpenPaths>(&command_line)) {
    bool options_ended = false;
    size_t next = 0;
    for (const std::string& arg : args) {
      if (!options_ended && arg == "--") {
        options_ended = true;
        continue;
      }
      // An option before "--" is never a path, even when a path after it is spelled the same.
      if (!options_ended && arg != "-" && arg.starts_with("-")) {
        continue;
      }
      if (next < open->paths.size() && open->paths[next] == arg) {
        ++next;
      } else {
        std::abort();  // a path went missing
      }
    }
    for (const std::string& path : open->paths) {
      if (path.empty()) {
        std::abort();
      }
    }
    if (next != open->paths.size()) {
      std::abort();
    }
  } else if (const auto* error = std::get_if<tarnvell::core::UsageError>(&command_line)) {
    const std::string text = tarnvell::core::usage_error_text(*error);
    if (error->message.empty() || !text.starts_with("tarnvell: ") || !text.ends_with("\n")) {
      std::abort();
    }
  }
  return 0;
}
