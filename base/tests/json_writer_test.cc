/*
 * Pins the exact text the escaper and both writer layouts produce. The escaper is checked against
 * a table of inputs; whole documents built by chained calls are compared byte for byte; and
 * decimals are checked at small sizes and at one too long for the writer's stack buffer.
 */
#include "tarnvell/json_writer.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace tarnvell {
namespace {

TEST(JsonString, EscapesTheQuoteTheBackslashAndControlCharactersOnly) {
  struct Case {
    std::string in;
    std::string out;
  };

  // The escapes RFC 8259 names by letter go by letter, as JSON.stringify writes them.
  const Case cases[] = {
      {"", R"("")"},
      {"plain", R"("plain")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"back\\slash", R"("back\\slash")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("nul\0x", 5), R"("nul\u0000x")"},
      {"\x01\x1f", R"("\u0001\u001f")"},
      {"\x7f / </script>", "\"\x7f / </script>\""},
      {"Pr\xC3\xBC"
       "fsumme \xE2\x9C\x93",
       "\"Pr\xC3\xBC"
       "fsumme \xE2\x9C\x93\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    // Each case goes through both entry points. The appended check shows that the escaper adds to
    // what the string already holds rather than replacing it.
    EXPECT_EQ(json_string(c.in), c.out);
    std::string appended = "[";
    append_json_string(appended, c.in);
    EXPECT_EQ(appended, "[" + c.out);
  }
}

TEST(JsonWriter, CompactPlacesCommasAndColonsAndNothingElse) {
  JsonWriter json;
  // The largest uint64_t is written whole, all 20 digits.
  json.begin_object().key("kind").string("listed").key("offset").number(18446744073709551615u);
  json.key("entries").begin_array();
  json.begin_object().key("path").string("a\nb").key("lenient").boolean(true).end_object();
  // An empty object and an empty array inside an array still take their commas, and a bare null
  // counts as an element.
  json.begin_object().end_object().begin_array().end_array().null();
  // The NaN passed to decimal must come out as null, because decimal turns any value that is not
  // finite into null.
  json.end_array()
      .key("elapsedMs")
      .decimal(12.5, 3)
      .key("remainingMs")
      .decimal(std::numeric_limits<double>::quiet_NaN(), 3);
  json.end_object();
  EXPECT_EQ(json.take(),
            R"({"kind":"listed","offset":18446744073709551615,"entries":[{"path":"a\nb",)"
            R"("lenient":true},{},[],null],"elapsedMs":12.500,"remainingMs":null})");
}

TEST(JsonWriter, IndentedLaysOutAsAPrettyPrinterDoes) {
  JsonWriter json(JsonWriter::Layout::indented);
  json.begin_array();
  // After a key, even a null value stays on the key's line behind ": ".
  json.begin_object().key("file").string("a").key("size").null();
  // An empty array stays [] on one line even in the indented layout.
  json.key("hashes").begin_array().end_array();
  json.key("types").begin_array().string("MD5").string("SHA-1").end_array();
  json.end_object();
  json.begin_object().end_object();
  json.end_array();
  EXPECT_EQ(json.take(),
            "[\n"
            "  {\n"
            "    \"file\": \"a\",\n"
            "    \"size\": null,\n"
            "    \"hashes\": [],\n"
            "    \"types\": [\n"
            "      \"MD5\",\n"
            "      \"SHA-1\"\n"
            "    ]\n"
            "  },\n"
            "  {}\n"
            "]");

  // An empty top-level array has nothing to indent, so it closes straight after it opens.
  JsonWriter empty(JsonWriter::Layout::indented);
  EXPECT_EQ(empty.begin_array().end_array().take(), "[]");
}

TEST(JsonWriter, DecimalsKeepTheirPlacesAtAnySize) {
  struct Case {
    double value;
    int places;
    std::string text;
  };

  const Case cases[] = {
      {0.0, 3, "0.000"},
      {100.0, 3, "100.000"},
      {2.0 / 3.0, 3, "0.667"},
      {-1.5, 1, "-1.5"},
      {std::numeric_limits<double>::infinity(), 3, "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A fresh writer for each case, so the output is that one number with no separator around it.
    EXPECT_EQ(JsonWriter().decimal(c.value, c.places).take(), c.text);
  }
  // Longer than any buffer on the stack: all 301 digits of the double nearest 10^300.
  const std::string huge = JsonWriter().decimal(1e300, 0).take();
  // 1e300 with no places prints 301 digits, more than the 64-byte buffer holds, so this exercises
  // decimal's second snprintf.
  EXPECT_EQ(huge.size(), 301u);
  EXPECT_TRUE(huge.starts_with("1000000000000000052504760255204420248704468581108159154915854"));
}

}  // namespace
}  // namespace tarnvell
