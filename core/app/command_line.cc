/*
 * Turns the arguments after the program name into one CommandLine choice and writes the texts
 * printed for help, version and usage errors. parse_command_line walks the arguments once,
 * collecting paths, handing long options to read_long_option and refusing short ones. --compare
 * only sets a flag, and the path count is checked after the walk, so the option may stand before
 * or after its paths. A help, version or error answer ends the walk at once, so whichever of them
 * comes first decides and later arguments are never looked at.
 */
#include "core/app/command_line.h"

#include <array>
#include <string>
#include <utility>

namespace tarnvell::core {
namespace {

// The name that starts the version line and every usage error.
constexpr std::string_view PROGRAM = "tarnvell";

enum class LongOption { compare, help, version };

struct LongOptionName {
  std::string_view name;
  LongOption option;
};

constexpr std::array<LongOptionName, 3> LONG_OPTIONS{{
    {"compare", LongOption::compare},
    {"help", LongOption::help},
    {"version", LongOption::version},
}};

// `--name` or `--name=value` without its dashes; a prefix names the one option it starts. An
// option that only changes what the paths are for comes back as ComparePaths, with no paths yet.
CommandLine read_long_option(std::string_view text) {
  const size_t equals = text.find('=');
  const std::string_view name = text.substr(0, equals);
  const LongOptionName* found = nullptr;
  int matches = 0;
  for (const auto& option : LONG_OPTIONS) {
    // Every option name that starts with what was typed counts, so '--ver' finds version; an empty
    // name, as in '--=x', matches nothing and is reported as unrecognized.
    if (!name.empty() && option.name.starts_with(name)) {
      found = &option;
      ++matches;
    }
  }
  if (matches > 1) {
    return UsageError{"option '--" + std::string(name) + "' is ambiguous"};
  }
  if (found == nullptr) {
    // The message quotes the whole text, value included: '--foo=1' gives "unrecognized option
    // '--foo=1'".
    return UsageError{"unrecognized option '--" + std::string(text) + "'"};
  }
  // The argument is refused only after the name is resolved, so '--he=x' is reported under the
  // full name '--help'.
  if (equals != std::string_view::npos) {
    return UsageError{"option '--" + std::string(found->name) + "' doesn't allow an argument"};
  }
  switch (found->option) {
    case LongOption::compare:
      return ComparePaths{};
    case LongOption::help:
      return ShowHelp{};
    case LongOption::version:
      break;
  }
  return ShowVersion{};
}

}  // namespace

CommandLine parse_command_line(std::span<const std::string> args) {
  OpenPaths open;
  bool compare = false;
  bool options_ended = false;
  for (const std::string& arg : args) {
    // After '--', a lone '-' or any argument not starting with '-' is a path, kept in the order
    // given.
    if (options_ended || arg == "-" || !arg.starts_with("-")) {
      // An empty name would open the folder the program was started in.
      if (arg.empty()) {
        return UsageError{"an empty argument is not a path"};
      }
      open.paths.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    if (arg.starts_with("--")) {
      // read_long_option never answers OpenPaths, so anything other than ComparePaths is help,
      // version or an error and is returned as it is; a repeated --compare just sets the flag
      // again.
      CommandLine option = read_long_option(std::string_view(arg).substr(2));
      if (std::holds_alternative<ComparePaths>(option)) {
        compare = true;
      } else if (!std::holds_alternative<OpenPaths>(option)) {
        return option;
      }
      continue;
    }
    // No short options: the first letter is the one getopt would complain about.
    return UsageError{"invalid option -- '" + arg.substr(1, 1) + "'"};
  }
  if (compare) {
    // For example, '--compare a' reports "needs two paths, not 1".
    if (open.paths.size() != 2) {
      return UsageError{"option '--compare' needs two paths, not " +
                        std::to_string(open.paths.size())};
    }
    return ComparePaths{std::move(open.paths[0]), std::move(open.paths[1])};
  }
  // With no paths this is an empty OpenPaths.
  return open;
}

std::string help_text() {
  return "Usage: tarnvell [OPTION]... [PATH]...\n"
         "  or:  tarnvell --compare PATH1 PATH2\n"
         "Calculate, verify and compare hashes of files, folders and texts.\n"
         "\n"
         "With one file, the File page opens with it and starts the calculation; a\n"
         "checksum list (SHA256SUMS, *.md5, *.sfv, ...) opens the Verify page. Several\n"
         "paths or a folder open the many-files page with them. Without a path the\n"
         "window opens as usual. When Tarnvell is already running, the paths go to its\n"
         "window and this command ends at once.\n"
         "\n"
         "With --compare, the Compare page opens with PATH1 and PATH2 and tells whether\n"
         "they are the same: two files byte by byte, two folders file by file (changed,\n"
         "added, removed and moved files), or a folder with a checksum list, in either\n"
         "order. Dates are never compared.\n"
         "\n"
         "      --compare  compare PATH1 with PATH2\n"
         "      --help     display this help and exit\n"
         "      --version  output version information and exit\n";
}

std::string version_text(std::string_view version) {
  return std::string(PROGRAM) + " " + std::string(version) +
         "\n"
         "Copyright (C) 2026 Bramwick.\n"
         "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

std::string usage_error_text(const UsageError& error) {
  // The complaint line is prefixed with the program name and followed by a line pointing to
  // --help.
  return std::string(PROGRAM) + ": " + error.message + "\nTry '" + std::string(PROGRAM) +
         " --help' for more information.\n";
}

}  // namespace tarnvell::core
