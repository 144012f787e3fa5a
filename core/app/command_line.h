// The program's command line, `tarnvell [OPTION]... [PATH]...`, read the way GNU programs read
// theirs: options may stand anywhere before "--", the first of --help and --version decides,
// a long option may be shortened while it stays unambiguous, and anything else that starts with
// '-' is a usage error. --compare asks for its two paths to be compared. Paths are bytes, passed on
// as given. Pure functions.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarnvell::core {

// Open these paths (none: start as the window was left).
struct OpenPaths {
  std::vector<std::string> paths;
  bool operator==(const OpenPaths&) const = default;
};

// Compare these two paths (--compare).
struct ComparePaths {
  std::string left;
  std::string right;
  bool operator==(const ComparePaths&) const = default;
};

struct ShowHelp {
  bool operator==(const ShowHelp&) const = default;
};

struct ShowVersion {
  bool operator==(const ShowVersion&) const = default;
};

// `message` is the first line of the complaint, without the program's name.
struct UsageError {
  std::string message;
  bool operator==(const UsageError&) const = default;
};

using CommandLine = std::variant<OpenPaths, ComparePaths, ShowHelp, ShowVersion, UsageError>;

// `args` are the arguments after the program's name.
CommandLine parse_command_line(std::span<const std::string> args);

// What --help and --version print on standard output.
std::string help_text();
std::string version_text(std::string_view version);

// The two lines a usage error prints on standard error.
std::string usage_error_text(const UsageError& error);

}  // namespace tarnvell::core
