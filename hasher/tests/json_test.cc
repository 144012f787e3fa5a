/*
 * Tests the JSON layer. `parse_hash_options` reads an object of booleans or a positional array of
 * flags, and `parse_hash_result` reads an object or a two-element pair. `decode_hash_results`
 * decodes a list, and `to_json` and `progress_json` write results. `describe_json_value` supplies
 * the words for a value in three wordings. Error cases are compared as exact strings, so the tests
 * fix the wording of "invalid type", "invalid length" and "missing field" messages. The helpers
 * turn a success into the marker "(decoded)", so an input that wrongly decodes shows up plainly in
 * the failure diff.
 */
#include "hasher/json.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace tarnvell::hasher {
namespace {

using enum HashAlgorithm;

// Yields the decoder's error text, or "(decoded)" when the text parses.
std::string options_error(std::string_view text) {
  const auto result = parse_hash_options(text);
  return result ? "(decoded)" : result.error();
}

// A JSON array of `count` copies of `flag`.
std::string flags_json(std::size_t count, bool flag) {
  std::string out = "[";
  for (std::size_t i = 0; i < count; ++i) {
    out += i == 0 ? "" : ",";
    out += flag ? "true" : "false";
  }
  return out + "]";
}

// The same success marker as `options_error`, for the single-result decoder.
std::string result_error(std::string_view text) {
  const auto result = parse_hash_result(text);
  return result ? "(decoded)" : result.error();
}

TEST(HashOptionsJson, ObjectSetsKnownKeysAndIgnoresOthers) {
  // The unknown key "whirlpool" is ignored, not rejected. The explicit false for sha1 and every
  // key left out both mean unselected.
  const auto options = parse_hash_options(R"({"md5": true, "whirlpool": true, "sha1": false})");
  ASSERT_TRUE(options.has_value());
  EXPECT_EQ(*options, HashOptions{}.select(md5));
  const auto only = parse_hash_options(R"({"md5": true})");
  ASSERT_TRUE(only.has_value());
  EXPECT_EQ(*only, HashOptions{}.select(md5));
}

TEST(HashOptionsJson, LastDuplicateKeyWins) {
  // Each key takes its last value: md5 goes true then false and ends off, crc8 goes false then
  // true and ends on.
  const auto options =
      parse_hash_options(R"({"md5": true, "md5": false, "crc8": false, "crc8": true})");
  ASSERT_TRUE(options.has_value());
  EXPECT_EQ(*options, HashOptions{}.select(crc8));
}

TEST(HashOptionsJson, ArrayTakesFlagsInDeclarationOrder) {
  // Positions map to algorithms in declaration order. Here index 0 is md4 and index 2 is sha1, and
  // the false at index 1 leaves that algorithm off.
  const auto options = parse_hash_options("[true, false, true]");
  ASSERT_TRUE(options.has_value());
  EXPECT_EQ(*options, HashOptions{}.select(md4).select(sha1));
  // An array exactly as long as the catalogue selects everything; one flag more is rejected below.
  const auto all = parse_hash_options(flags_json(ALGORITHM_COUNT, true));
  ASSERT_TRUE(all.has_value());
  EXPECT_EQ(*all, HashOptions::all());
  // Arrays sent before the catalogue grew keep their meaning: nineteen flags are the first rows'.
  const auto nineteen = parse_hash_options(flags_json(19, true));
  ASSERT_TRUE(nineteen.has_value());
  // Positions past the array's end stay unselected, so sha3224 lies beyond the nineteenth row.
  EXPECT_TRUE(nineteen->is_selected(xxh364));
  EXPECT_FALSE(nineteen->is_selected(sha3224));
}

TEST(HashOptionsJson, MalformedValuesNameWhatWasFoundAndExpected) {
  struct Case {
    const char* json;
    const char* error;
  };

  // `ALGORITHM_COUNT` + 1 flags is the smallest array that must fail, and the message repeats that
  // length.
  const std::string too_long = flags_json(ALGORITHM_COUNT + 1, false);
  const std::string too_long_error = "invalid length " + std::to_string(ALGORITHM_COUNT + 1) +
                                     ", expected fewer elements in array";
  // Two families: a bad element or field value is described against "a boolean", while a wrong
  // top-level kind is described against "struct HashOptions". Strings are quoted, and numbers and
  // booleans are shown in backticks.
  const Case cases[] = {
      {R"({"md5": "true"})", R"(invalid type: string "true", expected a boolean)"},
      {R"({"md5": 1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"md5": null})", "invalid type: null, expected a boolean"},
      {"[true, 0.5]", "invalid type: floating point `0.5`, expected a boolean"},
      {too_long.c_str(), too_long_error.c_str()},
      {"5", "invalid type: integer `5`, expected struct HashOptions"},
      {R"("md5")", R"(invalid type: string "md5", expected struct HashOptions)"},
      {"null", "invalid type: null, expected struct HashOptions"},
      {"true", "invalid type: boolean `true`, expected struct HashOptions"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(options_error(c.json), c.error);
  }
}

TEST(HashResultJson, ReadsObjectsAndPairs) {
  // Unknown keys are skipped, and field order in the object does not matter.
  const auto object = parse_hash_result(R"({"extra": 1, "hash": "AB", "type": "MD5"})");
  ASSERT_TRUE(object.has_value());
  EXPECT_EQ(*object, (HashResult{"MD5", "AB"}));
  // A repeated "type" key keeps its last value, the same rule as for options.
  const auto twice = parse_hash_result(R"({"type": "MD4", "hash": "x", "type": "MD5"})");
  ASSERT_TRUE(twice.has_value());
  EXPECT_EQ(*twice, (HashResult{"MD5", "x"}));
  // A two-element array is read as type first, then hash.
  const auto pair = parse_hash_result(R"(["CRC32", "cbf43926"])");
  ASSERT_TRUE(pair.has_value());
  EXPECT_EQ(*pair, (HashResult{"CRC32", "cbf43926"}));
}

TEST(HashResultJson, MalformedValuesNameWhatWasFoundAndExpected) {
  struct Case {
    const char* json;
    const char* error;
  };

  const Case cases[] = {
      {"{}", "missing field `type`"},
      {R"({"hash": "x"})", "missing field `type`"},
      {R"({"type": "MD5"})", "missing field `hash`"},
      {R"({"type": 5, "hash": "x"})", "invalid type: integer `5`, expected a string"},
      {R"({"type": "MD5", "hash": null})", "invalid type: null, expected a string"},
      {R"(["MD5"])", "invalid length 1, expected struct HashResult with 2 elements"},
      {"[]", "invalid length 0, expected struct HashResult with 2 elements"},
      {R"(["MD5", true])", "invalid type: boolean `true`, expected a string"},
      {"7", "invalid type: integer `7`, expected struct HashResult"},
      {R"("MD5")", R"(invalid type: string "MD5", expected struct HashResult)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(result_error(c.json), c.error);
  }
}

TEST(HashResultJson, ListDecodesEveryElementOrReportsTheFirstError) {
  // One list may mix the object and pair forms.
  const auto list =
      decode_hash_results(nlohmann::json::parse(R"([{"type":"A","hash":"1"},["B","2"]])"));
  ASSERT_TRUE(list.has_value());
  EXPECT_EQ(*list, (std::vector<HashResult>{{"A", "1"}, {"B", "2"}}));
  // The second element fails, so the whole list fails with that element's message alone: no index
  // is added and no partial list is returned.
  const auto bad = decode_hash_results(nlohmann::json::parse(R"([{"type":"A","hash":"1"},{}])"));
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error(), "missing field `type`");
}

TEST(HashJsonWriting, ResultsAndProgressKeepFieldOrderAndFractions) {
  // Written objects put "type" before "hash".
  EXPECT_EQ(to_json(std::vector<HashResult>{{"MD5", "ab"}}).dump(),
            R"([{"type":"MD5","hash":"ab"}])");
  // A whole percentage keeps its ".0", and a fraction such as 99.9 is written as given, not
  // rounded.
  EXPECT_EQ(progress_json({0, 10, 0.0}),
            R"({"bytesProcessed":0,"totalBytes":10,"percentage":0.0})");
  EXPECT_EQ(progress_json({5, 5, 100.0}),
            R"({"bytesProcessed":5,"totalBytes":5,"percentage":100.0})");
  EXPECT_EQ(progress_json({1, 2, 99.9}),
            R"({"bytesProcessed":1,"totalBytes":2,"percentage":99.9})");
}

// The one source of every argument error's words about a value: the bridge's JSON type, the same
// with numbers shown, and the record decoders' reader words.
TEST(DescribeJsonValue, NamesEveryKindOfValueInEachWording) {
  struct Case {
    const char* json;
    const char* json_type;
    const char* json_type_or_number;
    const char* reader;
  };

  // `json_type` names only the kind, and `json_type_or_number` replaces "number" with the number's
  // own text. The reader wording splits numbers into integer and floating point, quotes the value,
  // and calls arrays "sequence" and objects "map".
  const Case cases[] = {
      {"null", "null", "null", "null"},
      {"true", "boolean", "boolean", "boolean `true`"},
      {"-1", "number", "-1", "integer `-1`"},
      {"7", "number", "7", "integer `7`"},
      {"2.5", "number", "2.5", "floating point `2.5`"},
      {R"("md5")", "string", "string", R"(string "md5")"},
      {"[1]", "array", "array", "sequence"},
      {R"({"a":1})", "object", "object", "map"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const auto value = nlohmann::json::parse(c.json);
    EXPECT_EQ(describe_json_value(value, JsonWording::json_type), c.json_type);
    EXPECT_EQ(describe_json_value(value, JsonWording::json_type_or_number), c.json_type_or_number);
    EXPECT_EQ(describe_json_value(value, JsonWording::reader), c.reader);
  }
}

}  // namespace
}  // namespace tarnvell::hasher
