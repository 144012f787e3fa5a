/*
 * Tests the checksum-list writer. It checks single lines in three layouts, whole files built by
 * render_checksum_file, the test that decides which names an SFV list can hold, and the lookup of
 * format ids and BSD tags. render_checksum_file returns either an error string or the text
 * together with the ascending zero-based indices of the input lines it left out. The round-trip
 * test hands that text to read_checksum_list and checks that every name not left out comes back
 * unchanged and under the same algorithm.
 */
#include "core/checksums/checksum_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/checksums/checksum_list.h"

namespace tarnvell::core {
namespace {

// The expected lines are what GNU coreutils 9.1 (sha256sum, sha256sum --tag) and rhash --sfv print
// for a file of that name.
TEST(ChecksumFormat, LinesEscapeTheNamesTheWayTheToolsDo) {
  // Each case gives one name and the line expected in each of two layouts, always for the digest
  // "ab".
  struct Case {
    std::string name;
    std::string gnu;
    std::string bsd;
  };

  // When a name holds a backslash, LF or CR, the whole line gets a leading backslash and each such
  // byte becomes a two-character escape: "new\nline" becomes "\\ab  new\\nline\n". Every other
  // byte is written as is, including blanks, a leading star, bytes above 0x7F and a ") = " inside
  // a name.
  const Case cases[] = {
      {"a/b.txt", "ab  a/b.txt\n", "SHA256 (a/b.txt) = ab\n"},
      {"with  two spaces", "ab  with  two spaces\n", "SHA256 (with  two spaces) = ab\n"},
      {"*star", "ab  *star\n", "SHA256 (*star) = ab\n"},
      {"back\\slash", "\\ab  back\\\\slash\n", "\\SHA256 (back\\\\slash) = ab\n"},
      {"new\nline", "\\ab  new\\nline\n", "\\SHA256 (new\\nline) = ab\n"},
      {"carriage\rreturn", "\\ab  carriage\\rreturn\n", "\\SHA256 (carriage\\rreturn) = ab\n"},
      {"ends in CR\r", "\\ab  ends in CR\\r\n", "\\SHA256 (ends in CR\\r) = ab\n"},
      {" both ends ", "ab   both ends \n", "SHA256 ( both ends ) = ab\n"},
      {"r\xe9sum\xe9", "ab  r\xe9sum\xe9\n", "SHA256 (r\xe9sum\xe9) = ab\n"},
      {"a) = b", "ab  a) = b\n", "SHA256 (a) = b) = ab\n"},
      // Blanks alone would read as a lone digest after two spaces: the binary mark keeps the name.
      {"  ", "ab *  \n", "SHA256 (  ) = ab\n"},
  };
  for (const Case& c : cases) {
    // Tags each failure with the name under test, since the loop runs the same two assertions for
    // every case.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(gnu_line(c.name, "ab"), c.gnu);
    EXPECT_EQ(bsd_line("SHA256", c.name, "ab"), c.bsd);
  }
  // The SFV line is the name, one blank, then the digest in upper case: "0a1b2c3d" becomes
  // "0A1B2C3D".
  EXPECT_EQ(sfv_line("dir/file name.bin", "0a1b2c3d"), "dir/file name.bin 0A1B2C3D\n");
  // The name's trailing blank is kept, so two blanks stand before the digest.
  EXPECT_EQ(sfv_line("ends in a blank ", "0a1b2c3d"), "ends in a blank  0A1B2C3D\n");
}

TEST(ChecksumFormat, AWholeFileIsItsLinesInOrderWithDigestsInLowerCase) {
  // One digest is upper case and one lower case, so the tests below show that each layout imposes
  // its own case.
  const ChecksumLine lines[] = {{"b", "0A1B2C3D"}, {"a", "ffffffff"}};
  // The lambda renders as CRC32 and expects success with nothing left out. On failure it returns
  // the error text, so the comparison that follows prints why.
  const auto text = [&](ChecksumFormat format, std::span<const ChecksumLine> of) {
    const auto rendered = render_checksum_file(format, hasher::HashAlgorithm::crc32, of);
    EXPECT_TRUE(rendered && rendered->left_out.empty());
    return rendered ? rendered->text : rendered.error();
  };
  // Lines keep the order of the input, not the order of their names.
  EXPECT_EQ(text(ChecksumFormat::gnu, lines), "0a1b2c3d  b\nffffffff  a\n");
  // CRC32's BSD tag is "CRC32". The digest stays lower case, as in the GNU layout.
  EXPECT_EQ(text(ChecksumFormat::bsd, lines), "CRC32 (b) = 0a1b2c3d\nCRC32 (a) = ffffffff\n");
  EXPECT_EQ(text(ChecksumFormat::sfv, lines), "b 0A1B2C3D\na FFFFFFFF\n");
  // An empty span renders to empty text, not to an error.
  EXPECT_EQ(text(ChecksumFormat::gnu, {}), "");
}

// SFV has no escapes: a name it cannot hold stays out of the list, and the rest is written.
TEST(ChecksumFormat, SfvLeavesOutTheNamesItCannotHoldAndWritesTheRest) {
  struct Case {
    std::string name;
    bool held;
  };

  // Only a leading ';', '#', blank, tab or backslash, or an LF anywhere, makes a name unholdable.
  // The same bytes later in the name, a trailing blank and a CR are all held.
  const Case cases[] = {
      {"plain", true},
      {"two\nlines", false},
      {";comment", false},
      {"#comment", false},
      {" leading blank", false},
      {"\tleading tab", false},
      {"\\leading backslash", false},
      {"ends in a blank ", true},
      {"carriage\rreturn\r", true},
      {"back\\slash", true},
      {"mid;#", true},
      {"r\xe9sum\xe9", true},
  };
  // Every case goes into lines, whether held or not. expected collects the held names only, and
  // left_out records the zero-based positions of the refused ones.
  std::vector<ChecksumLine> lines;
  std::string expected;
  std::vector<std::size_t> left_out;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sfv_can_hold(c.name), c.held);
    if (c.held) {
      expected += c.name + " 0A1B2C3D\n";
    } else {
      // lines.size() is read before the push, so it is this name's index. "two\nlines" is the
      // second case, so it is recorded as 1.
      left_out.push_back(lines.size());
    }
    lines.push_back({c.name, "0a1b2c3d"});
  }
  const auto rendered =
      render_checksum_file(ChecksumFormat::sfv, hasher::HashAlgorithm::crc32, lines);
  ASSERT_TRUE(rendered) << rendered.error();
  EXPECT_EQ(rendered->text, expected);
  // The refused indices must match exactly and in ascending order.
  EXPECT_EQ(rendered->left_out, left_out);

  // The other formats hold every name.
  const auto gnu = render_checksum_file(ChecksumFormat::gnu, hasher::HashAlgorithm::crc32, lines);
  ASSERT_TRUE(gnu) << gnu.error();
  EXPECT_TRUE(gnu->left_out.empty());
}

// Whatever name the writer writes, Tarnvell's own reader takes back as the very same name: a
// carriage return at the end of a name is not a Windows line end, and the blank an SFV name ends
// in is not padding.
TEST(ChecksumFormat, EveryNameTheWriterWritesReadsBackToTheSameName) {
  // These names mix the awkward bytes of both tests above: escapes, blanks at the ends, brackets,
  // '=', leading ';' and '#', tabs, and a path with slashes.
  const std::vector<std::string> names = {
      "plain",        " both ends ",   "back\\slash", "carriage\rreturn",
      "ends in CR\r", "new\nline",     "*star",       "(paren",
      "a = b",        "a) = b",        ";semi",       "#hash",
      "r\xe9sum\xe9", "tab\tinside\t", "  ",          "sub/deeper/x"};

  struct Case {
    ChecksumFormat format;
    hasher::HashAlgorithm algorithm;
    std::string list_name;
  };

  // "CHECKSUMS" names no algorithm, so in that row the BSD tag alone has to carry CRC32 back.
  const Case cases[] = {
      {ChecksumFormat::gnu, hasher::HashAlgorithm::sha256, "SHA256SUMS"},
      {ChecksumFormat::gnu, hasher::HashAlgorithm::blake3, "B3SUMS"},
      {ChecksumFormat::bsd, hasher::HashAlgorithm::sha256, "SHA256SUMS"},
      {ChecksumFormat::bsd, hasher::HashAlgorithm::crc32, "CHECKSUMS"},
      {ChecksumFormat::sfv, hasher::HashAlgorithm::crc32, "tree.sfv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list_name + " " + std::to_string(static_cast<int>(c.format)));
    // An all-'a' digest of the algorithm's own hex length, so the reader never refuses a line for
    // its length.
    const std::string digest(hasher::algorithm_info(c.algorithm).hex_digits, 'a');
    std::vector<ChecksumLine> lines;
    for (const std::string& name : names) {
      lines.push_back({name, digest});
    }
    const auto rendered = render_checksum_file(c.format, c.algorithm, lines);
    ASSERT_TRUE(rendered) << rendered.error();
    std::vector<std::string> written;
    // Rebuilds the names the writer kept by walking left_out with a second index. This relies on
    // left_out being ascending.
    for (std::size_t i = 0, next = 0; i < names.size(); ++i) {
      if (next < rendered->left_out.size() && rendered->left_out[next] == i) {
        ++next;
      } else {
        written.push_back(names[i]);
      }
    }
    // The list name given to the reader is what tells it the algorithm for GNU and SFV lines.
    const ChecksumList list = read_checksum_list(rendered->text, c.list_name);
    EXPECT_TRUE(list.unreadable.empty());
    std::vector<std::string> read;
    for (const ListEntry& entry : list.entries) {
      read.push_back(entry.path);
      // Each entry must resolve to exactly the algorithm written, not to a set of algorithms of
      // the same length.
      EXPECT_EQ(entry.candidates, std::vector<hasher::HashAlgorithm>{c.algorithm}) << entry.path;
    }
    EXPECT_EQ(read, written);
  }
}

TEST(ChecksumFormat, FormatIdsAndTagsAreExact) {
  EXPECT_EQ(checksum_format_from_id("gnu"), ChecksumFormat::gnu);
  EXPECT_EQ(checksum_format_from_id("bsd"), ChecksumFormat::bsd);
  EXPECT_EQ(checksum_format_from_id("sfv"), ChecksumFormat::sfv);
  // Format ids are matched exactly, so an upper-case id is unknown.
  EXPECT_EQ(checksum_format_from_id("GNU"), std::nullopt);
  EXPECT_EQ(bsd_tag(hasher::HashAlgorithm::blake2b512), "BLAKE2b");
  EXPECT_EQ(bsd_tag(hasher::HashAlgorithm::ripemd160), "RMD160");
  // An algorithm with no BSD tag yields nullopt, which is the writer's cue that it cannot write
  // BSD lines for it.
  EXPECT_EQ(bsd_tag(hasher::HashAlgorithm::xxh364), std::nullopt);
}

}  // namespace
}  // namespace tarnvell::core
