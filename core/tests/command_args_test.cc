/*
 * Tests for CommandArgs, which parses a command's JSON argument text once and then serves typed
 * reads from it. `parse` takes the command name, the text, the key to name in errors found before
 * any key is read, and optionally the keys that hold paths. Each reader (`u64`, `string`,
 * `channel_id`, the path readers, `algorithm`, `hash_results`, `hash_options`) returns a Result
 * that holds either the value or a message of the form "invalid args `key` for command `cmd`:
 * reason". Most tests run a table of argument texts and compare whole Results, so the exact error
 * wording is part of what they check.
 */
#include "core/commands/command_args.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tarnvell/utf8_text.h"

namespace tarnvell::core {
namespace {

// Chains `parse` and `u64` into one Result, so a table case can expect either a parse failure or a
// read failure; a parse error is passed on unchanged.
Result<std::uint64_t> calc_id_of(const std::string& args) {
  auto parsed = CommandArgs::parse("cmd", args, "calcId");
  if (!parsed) {
    return fail(parsed.error());
  }
  return parsed->u64("calcId");
}

// The case one past UINT64_MAX shows that an out-of-range integer is reported in floating form
// (1.8446744073709552e+19) rather than wrapped or clamped. The string "7" is refused, so no
// text-to-number conversion takes place. Unrelated keys with nested nulls do not affect the read.
TEST(CommandArgs, UnsignedIdsAcceptOnlyWholeNumbersInRange) {
  struct Case {
    std::string args;
    Result<std::uint64_t> expected;
  };

  const std::string prefix = "invalid args `calcId` for command `cmd`: ";
  const Case cases[] = {
      {R"({"calcId":0})", 0},
      {R"({"calcId":18446744073709551615})", UINT64_MAX},
      {R"({"calcId":7,"other":[1,{"x":null}]})", 7},
      {R"({})", fail(prefix + "missing required key")},
      {R"({"calcId":-1})", fail(prefix + "expected an unsigned 64-bit integer, found -1")},
      {R"({"calcId":1.5})", fail(prefix + "expected an unsigned 64-bit integer, found 1.5")},
      {R"({"calcId":18446744073709551616})",
       fail(prefix + "expected an unsigned 64-bit integer, found 1.8446744073709552e+19")},
      {R"({"calcId":"7"})", fail(prefix + "expected an unsigned 64-bit integer, found string")},
      {R"({"calcId":null})", fail(prefix + "expected an unsigned 64-bit integer, found null")},
      {R"({"calcId":true})", fail(prefix + "expected an unsigned 64-bit integer, found boolean")},
      {R"({"calcId":[7]})", fail(prefix + "expected an unsigned 64-bit integer, found array")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(calc_id_of(c.args), c.expected);
  }
}

// Both a missing key and a null value read as a successful nullopt, while a value that is present
// but negative still fails with the same wording `u64` uses.
TEST(CommandArgs, OptionalIdsReadMissingAndNullAsAbsent) {
  for (const char* args : {"{}", R"({"calcId":null})"}) {
    auto parsed = CommandArgs::parse("cmd", args, "calcId");
    ASSERT_TRUE(parsed);
    auto id = parsed->optional_u64("calcId");
    ASSERT_TRUE(id);
    EXPECT_EQ(*id, std::nullopt);
  }
  auto negative = CommandArgs::parse("cmd", R"({"calcId":-3})", "calcId")->optional_u64("calcId");
  EXPECT_EQ(
      negative.error(),
      "invalid args `calcId` for command `cmd`: expected an unsigned 64-bit integer, found -3");
}

// Each of these texts fails in `parse` itself, and the message names `text`, the key passed as the
// third argument, although no key was read. Only the start of the reason is compared, because the
// JSON library's own detail follows the colon.
TEST(CommandArgs, UnusableArgumentTextNamesTheFirstKey) {
  struct Case {
    const char* name;
    std::string args;
    std::string reason_start;
  };

  const Case cases[] = {
      {"an array", "[1]", "expected an object of arguments, found array"},
      {"a number", "5", "expected an object of arguments, found number"},
      {"null", "null", "expected an object of arguments, found null"},
      {"not JSON", "{calcId:1}", "the arguments are not valid JSON: "},
      {"empty", "", "the arguments are not valid JSON: "},
      {"trailing text", "{} x", "the arguments are not valid JSON: "},
      {"invalid UTF-8 in a string", "{\"text\":\"a\xFF\"}", "the arguments are not valid JSON: "},
      {"deep nesting", "{\"x\":" + std::string(100000, '[') + std::string(100000, ']') + "}",
       "the arguments are nested too deeply"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = CommandArgs::parse("calculate_text_hash", c.args, "text");
    ASSERT_FALSE(parsed.has_value());
    const std::string prefix = "invalid args `text` for command `calculate_text_hash`: ";
    EXPECT_TRUE(parsed.error().starts_with(prefix + c.reason_start)) << parsed.error();
    // Whatever the input held, the error text is safe to hand to the page.
    EXPECT_EQ(to_valid_utf8(parsed.error()), parsed.error());
  }
}

// A channel is read only from an object carrying `__channel__`. An object with other keys, or a
// plain string, yields no value.
TEST(CommandArgs, StringsAndChannels) {
  auto parsed =
      CommandArgs::parse("c", R"({"s":"x","n":1,"ch":{"__channel__":42},"bad":{"id":1}})", "s");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->string("s"), std::string("x"));
  EXPECT_EQ(parsed->string("n").error(),
            "invalid args `n` for command `c`: expected a string, "
            "found number");
  EXPECT_EQ(parsed->channel_id("ch"), 42u);
  EXPECT_FALSE(parsed->channel_id("bad").has_value());
  EXPECT_FALSE(parsed->channel_id("s").has_value());
}

TEST(CommandArgs, PathsArriveInThePageFormAndLeaveAsTheFileSystemsBytes) {
  struct Case {
    const char* name;
    std::string args;
    Result<std::string> expected;
  };

  const Case cases[] = {
      {"plain UTF-8", R"({"p":"/x/caf\u00e9.bin"})", std::string("/x/caf\xC3\xA9.bin")},
      {"an escaped Latin-1 byte", R"({"p":"/x/r\u0000\u00e9.bin"})", std::string("/x/r\xE9.bin")},
      {"a NUL that escapes nothing", R"({"p":"/x/reg.bin\u0000tail"})",
       fail("Path contains a NUL byte")},
      {"a NUL at the end", R"({"p":"/x/reg.bin\u0000"})", fail("Path contains a NUL byte")},
      {"not a string", R"({"p":7})",
       fail("invalid args `p` for command `c`: expected a string, found number")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = CommandArgs::parse("c", c.args, "p", {"p"});
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->path("p"), c.expected);
  }
}

// The same values are run through all four readers to pin down how they differ. `path` accepts an
// empty string, and `optional_path` turns null or missing into nullopt. `required_path` refuses
// empty, null and missing alike. `file_name` returns text, so the lone byte E9 comes back as EF BF
// BD, the replacement character. Only `optional_path` and `required_path` prefix the NUL error and
// say "a path string".
TEST(CommandArgs, EveryPathReaderOnTheSameValues) {
  struct Case {
    const char* name;
    std::string args;
    Result<std::string> path;
    Result<std::optional<std::string>> optional;
    Result<std::string> required;
    Result<std::string> file_name;
  };

  const std::string prefix = "invalid args `p` for command `c`: ";
  const Case cases[] = {
      {"a name", R"({"p":"a/b"})", std::string("a/b"), std::optional<std::string>("a/b"),
       std::string("a/b"), std::string("a/b")},
      {"an escaped byte", R"({"p":"r\u0000\u00e9"})", std::string("r\xE9"),
       std::optional<std::string>("r\xE9"), std::string("r\xE9"), std::string("r\xEF\xBF\xBD")},
      {"empty", R"({"p":""})", std::string(), fail(prefix + "a path is empty"),
       fail(prefix + "a path is empty"), std::string()},
      {"null", R"({"p":null})", fail(prefix + "expected a string, found null"),
       std::optional<std::string>(), fail(prefix + "missing required key"),
       fail(prefix + "expected a string, found null")},
      {"missing", R"({})", fail(prefix + "missing required key"), std::optional<std::string>(),
       fail(prefix + "missing required key"), fail(prefix + "missing required key")},
      {"a NUL that escapes nothing", R"({"p":"a\u0000"})", fail("Path contains a NUL byte"),
       fail(prefix + "Path contains a NUL byte"), fail(prefix + "Path contains a NUL byte"),
       fail("Path contains a NUL byte")},
      {"a number", R"({"p":7})", fail(prefix + "expected a string, found number"),
       fail(prefix + "expected a path string, found number"),
       fail(prefix + "expected a path string, found number"),
       fail(prefix + "expected a string, found number")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = CommandArgs::parse("c", c.args, "p", {"p"});
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->path("p"), c.path);
    EXPECT_EQ(parsed->optional_path("p"), c.optional);
    EXPECT_EQ(parsed->required_path("p"), c.required);
    EXPECT_EQ(parsed->file_name("p"), c.file_name);
  }

  // `paths` needs at least one element and counts elements from zero, so the empty string in
  // ["/a",""] is reported as element 1.
  auto many = CommandArgs::parse("c", R"({"p":["/a","r\u0000\u00e9"],"q":[],"r":["/a",""]})", "p");
  ASSERT_TRUE(many);
  EXPECT_EQ(many->paths("p"), (std::vector<std::string>{"/a", "r\xE9"}));
  EXPECT_EQ(many->paths("q").error(),
            "invalid args `q` for command `c`: expected at least one path");
  EXPECT_EQ(many->paths("r").error(),
            "invalid args `r` for command `c`: element 1: a path is empty");
}

// Only the exact lowercase catalogue key is accepted; the display spelling "BLAKE3" is an unknown
// key.
TEST(CommandArgs, AlgorithmsAreNamedByTheirCatalogueKey) {
  auto parsed = CommandArgs::parse("c", R"({"a":"blake3","b":"BLAKE3","n":3})", "a");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->algorithm("a"), hasher::HashAlgorithm::blake3);
  EXPECT_EQ(parsed->algorithm("b").error(),
            "invalid args `b` for command `c`: unknown algorithm key \"BLAKE3\"");
  EXPECT_EQ(parsed->algorithm("n").error(),
            "invalid args `n` for command `c`: expected a string, found number");
}

// The surrogate check runs over the whole document during `parse`, so it catches a lone half in
// any key, including one nested inside an array of objects. Only keys listed as path keys get the
// path wording.
TEST(CommandArgs, AnUnpairedSurrogateIsRefusedInPlainWords) {
  struct Case {
    const char* name;
    std::string args;
    std::string expected;
  };

  // JSON.stringify writes a lone surrogate of a page string as this escape.
  const Case cases[] = {
      {"high half alone in a text", R"({"text":"a\ud800b","calcId":1})",
       UNPAIRED_SURROGATE_IN_TEXT},
      {"low half alone in a text", R"({"calcId":1,"text":"\udc00"})", UNPAIRED_SURROGATE_IN_TEXT},
      {"high half at the end", R"({"text":"\udbff"})", UNPAIRED_SURROGATE_IN_TEXT},
      {"in a path", R"({"filePath":"/x/\ud83d.bin"})", UNPAIRED_SURROGATE_IN_PATH},
      {"deep inside a path argument's neighbour", R"({"hashes":[{"type":"\ude00","hash":"a"}]})",
       UNPAIRED_SURROGATE_IN_TEXT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // filePath is passed as a path key, which is why only the case under that key expects
    // UNPAIRED_SURROGATE_IN_PATH.
    auto parsed = CommandArgs::parse("c", c.args, "text", {"filePath"});
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error(), c.expected);
  }
  // A pair written as two escapes is one character, not an error.
  auto pair = CommandArgs::parse("c", R"({"text":"\ud83d\ude00"})", "text");
  ASSERT_TRUE(pair);
  // The two escaped halves combine into a single four-byte UTF-8 character.
  EXPECT_EQ(pair->string("text"), std::string("\xF0\x9F\x98\x80"));
}

// An element of `hashes` may be an object with `type` and `hash` (extra fields are ignored) or a
// two-item array [type, hash].
TEST(CommandArgs, HashResultsRefuseARepeatedFieldInAnElement) {
  const auto results_of = [](const std::string& args) {
    return CommandArgs::parse("export_hashes", args, "format")->hash_results("hashes");
  };
  auto ok = results_of(R"({"hashes":[{"type":"MD5","hash":"ab","extra":1},["CRC8","0f"]]})");
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(*ok, (std::vector<hasher::HashResult>{{"MD5", "ab"}, {"CRC8", "0f"}}));

  auto repeated = results_of(R"({"hashes":[{"type":"a","hash":"b"},{"type":"a","type":"b",)"
                             R"("hash":"c"}]})");
  // The object parser would otherwise keep only one of the two `type` values, so the reader
  // detects the repeat itself and names the field.
  ASSERT_FALSE(repeated);
  EXPECT_EQ(repeated.error(),
            "invalid args `hashes` for command `export_hashes`: duplicate field `type`");

  // A repeated key deeper down or outside the list is not a result's field.
  auto elsewhere = results_of(R"({"x":{"type":1,"type":2},"hashes":[{"type":"a","hash":"b",)"
                              R"("meta":{"hash":1,"hash":2}}]})");
  EXPECT_TRUE(elsewhere) << elsewhere.error();

  // An element without `hash` fails; only the prefix is checked, because the reason is not fixed
  // by this test.
  auto missing = results_of(R"({"hashes":[{"type":"a"}]})");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with("invalid args `hashes` for command `export_hashes`: "));
}

// A flag given as the string "true" is refused instead of being read as a boolean.
TEST(CommandArgs, OptionsErrorsNameTheKey) {
  auto parsed = CommandArgs::parse("c", R"({"options":{"md5":"true"}})", "options");
  ASSERT_TRUE(parsed);
  auto options = parsed->hash_options("options");
  ASSERT_FALSE(options);
  EXPECT_TRUE(options.error().starts_with("invalid args `options` for command `c`: "));
  // An array of 100001 flags is also refused under the options key. Only the prefix is asserted,
  // so the reason for refusing it is left open here.
  std::string huge = R"({"options":[)";
  for (int i = 0; i < 100000; ++i) {
    huge += "true,";
  }
  huge += "true]}";
  auto too_long = CommandArgs::parse("c", huge, "options")->hash_options("options");
  ASSERT_FALSE(too_long);
  EXPECT_TRUE(too_long.error().starts_with("invalid args `options` for command `c`: "));
}

}  // namespace
}  // namespace tarnvell::core
