/*
 * Checks is_valid_utf8 and to_valid_utf8 on well-formed text, stray bytes, forbidden encodings and
 * truncated sequences.
 */
#include "tarnvell/utf8_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnvell {
namespace {

TEST(Utf8Text, ValidTextIsKeptAndEachBrokenPartBecomesOneReplacement) {
  const std::string R = "\xEF\xBF\xBD";

  struct Case {
    std::string in;
    bool valid;
    std::string out;
  };

  // A forbidden form gives one replacement per byte, while a valid start that is cut short gives
  // one replacement for the whole cut-short part, and the byte after it is kept.
  const Case cases[] = {
      {"plain", true, "plain"},
      {"\xC3\xA4\xE2\x9C\x93\xF0\x9F\x98\x80", true, "\xC3\xA4\xE2\x9C\x93\xF0\x9F\x98\x80"},
      {"a\xFF"
       "b",
       false, "a" + R + "b"},
      {"\xC0\xAF", false, R + R},                  // overlong slash
      {"\xED\xA0\x80", false, R + R + R},          // a surrogate
      {"\xF4\x90\x80\x80", false, R + R + R + R},  // above U+10FFFF
      {"\xE2\x9C", false, R},                      // truncated: one maximal part
      {"\xF0\x9F\x98"
       "x",
       false, R + "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    EXPECT_EQ(is_valid_utf8(c.in), c.valid);
    EXPECT_EQ(to_valid_utf8(c.in), c.out);
  }
}

}  // namespace
}  // namespace tarnvell
