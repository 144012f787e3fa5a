/*
 * Checks parse_command_line against a table of argument lists, each paired with the CommandLine
 * value it must yield, and checks the help, version and usage-error texts. The table fixes the
 * rules in order of arguments: the first of help, version or a bad option decides; long options
 * take any unambiguous prefix; the first "--" ends option scanning; and --compare collects the
 * positional paths from anywhere in the list.
 */
#include "core/app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnvell::core {
namespace {

// One row of the table; what is passed to SCOPED_TRACE so a failing row names itself, and expected
// is compared with ==, so CommandLine values must compare equal member by member.
struct Case {
  const char* what;
  std::vector<std::string> args;
  CommandLine expected;
};

TEST(CommandLine, ReadsArgumentsTheWayGnuProgramsDo) {
  // Order decides: {"--help","--bogus"} gives ShowHelp but {"--bogus","--help"} gives the error,
  // so scanning stops at the first decisive option. A prefix error is reported under the full
  // name, as "--ver=1" becomes '--version'. With --compare, "a","--compare","--","-b" gives
  // ComparePaths{"a","-b"}, and a wrong count is reported as the number of paths found, 1 or 3.
  const std::vector<Case> cases = {
      {"no arguments", {}, OpenPaths{}},
      {"one path", {"a.iso"}, OpenPaths{{"a.iso"}}},
      {"paths keep their order", {"/x/b", "a", "../c"}, OpenPaths{{"/x/b", "a", "../c"}}},
      {"a name that is not UTF-8 stays bytes", {"r\xE9.bin"}, OpenPaths{{"r\xE9.bin"}}},
      {"a lone dash is a file name", {"-"}, OpenPaths{{"-"}}},
      {"-- ends the options", {"--", "--help", "-x"}, OpenPaths{{"--help", "-x"}}},
      {"only the first -- is taken", {"--", "--"}, OpenPaths{{"--"}}},
      {"help", {"--help"}, ShowHelp{}},
      {"version", {"--version"}, ShowVersion{}},
      {"an unambiguous prefix", {"--vers"}, ShowVersion{}},
      {"the shortest prefix", {"--h"}, ShowHelp{}},
      {"help after paths", {"a", "--help"}, ShowHelp{}},
      {"the first of help and version decides", {"--version", "--help"}, ShowVersion{}},
      {"help before a bad option wins", {"--help", "--bogus"}, ShowHelp{}},
      {"a bad option before help is the error",
       {"--bogus", "--help"},
       UsageError{"unrecognized option '--bogus'"}},
      {"an unknown long option", {"--verbose"}, UsageError{"unrecognized option '--verbose'"}},
      {"a longer name than the option", {"--helpme"}, UsageError{"unrecognized option '--helpme'"}},
      {"an argument to help",
       {"--help=all"},
       UsageError{"option '--help' doesn't allow an argument"}},
      {"an argument to a prefix",
       {"--ver=1"},
       UsageError{"option '--version' doesn't allow an argument"}},
      {"an empty name with a value", {"--=x"}, UsageError{"unrecognized option '--=x'"}},
      {"short options are unknown", {"-h"}, UsageError{"invalid option -- 'h'"}},
      {"the first letter of a short cluster", {"-vx"}, UsageError{"invalid option -- 'v'"}},
      {"an empty argument", {"a", ""}, UsageError{"an empty argument is not a path"}},
      {"an empty argument after --", {"--", ""}, UsageError{"an empty argument is not a path"}},
      {"compare two paths", {"--compare", "a", "b"}, ComparePaths{"a", "b"}},
      {"compare stands anywhere before --",
       {"a", "--compare", "--", "-b"},
       ComparePaths{"a", "-b"}},
      {"compare shortened", {"--c", "a", "b"}, ComparePaths{"a", "b"}},
      {"compare once is enough", {"--compare", "a", "--compare", "b"}, ComparePaths{"a", "b"}},
      {"help wins over compare", {"--compare", "a", "--help"}, ShowHelp{}},
      {"compare needs two paths",
       {"--compare", "a"},
       UsageError{"option '--compare' needs two paths, not 1"}},
      {"compare takes no more than two",
       {"--compare", "a", "b", "c"},
       UsageError{"option '--compare' needs two paths, not 3"}},
      {"an argument to compare",
       {"--compare=a", "b"},
       UsageError{"option '--compare' doesn't allow an argument"}},
  };
  // EXPECT_EQ rather than ASSERT keeps checking the remaining rows after a failure.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(parse_command_line(c.args), c.expected);
  }
}

TEST(CommandLine, TextsFollowTheGnuLayout) {
  EXPECT_TRUE(help_text().starts_with("Usage: tarnvell [OPTION]... [PATH]...\n"));
  EXPECT_NE(help_text().find("      --help     display this help and exit\n"), std::string::npos);
  EXPECT_NE(help_text().find("      --version  output version information and exit\n"),
            std::string::npos);
  EXPECT_NE(help_text().find("      --compare  compare PATH1 with PATH2\n"), std::string::npos);
  // version_text takes the version string from its caller and puts it after the program name on
  // the first line.
  EXPECT_TRUE(version_text("3.1.4").starts_with("tarnvell 3.1.4\n"));
  // The usage error text is the message prefixed with the program name, followed by a pointer to
  // --help, each line ending in a newline.
  EXPECT_EQ(usage_error_text(UsageError{"unrecognized option '--x'"}),
            "tarnvell: unrecognized option '--x'\n"
            "Try 'tarnvell --help' for more information.\n");
}

}  // namespace
}  // namespace tarnvell::core
