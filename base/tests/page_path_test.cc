/*
 * Checks that encode_page_path turns any byte path into valid UTF-8 that decode_page_path turns
 * back into the same bytes, that display_path shows broken parts as replacements, and that
 * decoding refuses a stray NUL.
 */
#include "tarnvell/page_path.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tarnvell/utf8_text.h"

namespace tarnvell {
namespace {

using namespace std::string_literals;

TEST(PagePath, ValidUtf8IsKeptAndEachIllFormedByteIsEscaped) {
  struct Case {
    std::string bytes;
    std::string page;
    std::string display;
  };

  // The expected page forms use the `s` literal because they hold NUL bytes, where a plain
  // character array would end the std::string.
  const Case cases[] = {
      {"/x/plain.bin", "/x/plain.bin", "/x/plain.bin"},
      {"/x/caf\xC3\xA9", "/x/caf\xC3\xA9", "/x/caf\xC3\xA9"},
      // Latin-1 e-acute: one byte, escaped as U+0000 U+00E9.
      {"/x/r\xE9.bin", "/x/r\0\xC3\xA9.bin"s, "/x/r\xEF\xBF\xBD.bin"},
      // A truncated sequence: each byte escaped, one replacement shown for the whole part.
      {"/x/\xE2\x9C", "/x/\0\xC3\xA2\0\xC2\x9C"s, "/x/\xEF\xBF\xBD"},
      // An overlong slash and an encoded surrogate are not UTF-8 either.
      {"\xC0\xAF", "\0\xC3\x80\0\xC2\xAF"s, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xED\xA0\x80", "\0\xC3\xAD\0\xC2\xA0\0\xC2\x80"s, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.display);
    const std::string page = encode_page_path(c.bytes);
    EXPECT_EQ(page, c.page);
    // Whatever the input bytes, the page form must itself be valid UTF-8.
    EXPECT_TRUE(is_valid_utf8(page));
    EXPECT_EQ(decode_page_path(page), c.bytes);
    EXPECT_EQ(display_path(c.bytes), c.display);
  }
}

TEST(PagePath, ANulThatEscapesNoByteIsRefused) {
  // Each text has a NUL that does not begin one complete escape of a single byte: more name after
  // it, nothing after it, another NUL after it, or bytes that are not one escape.
  for (const std::string& text :
       {"/x/reg.bin\0tail"s, "/x/reg.bin\0"s, "\0\xC3"s, "\0\xC4\x80"s, "\0\0"s, "\0\xC3\xC3"s}) {
    SCOPED_TRACE(testing::PrintToString(text));
    const auto decoded = decode_page_path(text);
    ASSERT_FALSE(decoded.has_value());
    EXPECT_EQ(decoded.error(), "Path contains a NUL byte");
  }
}

TEST(PagePath, AnyNameWithoutNulRoundTrips) {
  // A fixed seed draws the same names on every run; bytes start at one because names holding a NUL
  // are not part of this round trip.
  std::mt19937 random(20261214);
  std::uniform_int_distribution<int> byte(1, 255);
  for (int round = 0; round < 2000; ++round) {
    // Lengths cycle from 0 to 39, so the empty name is tried too.
    std::string bytes(static_cast<std::size_t>(round % 40), '\0');
    for (char& c : bytes) {
      c = static_cast<char>(byte(random));
    }
    const std::string page = encode_page_path(bytes);
    ASSERT_TRUE(is_valid_utf8(page));
    ASSERT_EQ(decode_page_path(page), bytes);
  }
}

}  // namespace
}  // namespace tarnvell
