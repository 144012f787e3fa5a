#include "core/checksums/checksum_format.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnvell::core {
namespace {

// The expected lines are what GNU coreutils 9.1 (sha256sum, sha256sum --tag) and rhash --sfv print
// for a file of that name.
TEST(ChecksumFormat, LinesEscapeTheNamesTheWayTheToolsDo) {
  struct Case {
    std::string name;
    std::string gnu;
    std::string bsd;
  };

  const Case cases[] = {
      {"a/b.txt", "ab  a/b.txt\n", "SHA256 (a/b.txt) = ab\n"},
      {"with  two spaces", "ab  with  two spaces\n", "SHA256 (with  two spaces) = ab\n"},
      {"*star", "ab  *star\n", "SHA256 (*star) = ab\n"},
      {"back\\slash", "\\ab  back\\\\slash\n", "\\SHA256 (back\\\\slash) = ab\n"},
      {"new\nline", "\\ab  new\\nline\n", "\\SHA256 (new\\nline) = ab\n"},
      {"carriage\rreturn", "ab  carriage\rreturn\n", "SHA256 (carriage\rreturn) = ab\n"},
      {"r\xe9sum\xe9", "ab  r\xe9sum\xe9\n", "SHA256 (r\xe9sum\xe9) = ab\n"},
      {"a) = b", "ab  a) = b\n", "SHA256 (a) = b) = ab\n"},
      // Blanks alone would read as a lone digest after two spaces: the binary mark keeps the name.
      {"  ", "ab *  \n", "SHA256 (  ) = ab\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(gnu_line(c.name, "ab"), c.gnu);
    EXPECT_EQ(bsd_line("SHA256", c.name, "ab"), c.bsd);
  }
  EXPECT_EQ(sfv_line("dir/file name.bin", "0a1b2c3d"), "dir/file name.bin 0A1B2C3D\n");
}

TEST(ChecksumFormat, AWholeFileIsItsLinesInOrderWithDigestsInLowerCase) {
  const ChecksumLine lines[] = {{"b", "0A1B2C3D"}, {"a", "ffffffff"}};
  EXPECT_EQ(render_checksum_file(ChecksumFormat::gnu, hasher::HashAlgorithm::crc32, lines),
            "0a1b2c3d  b\nffffffff  a\n");
  EXPECT_EQ(render_checksum_file(ChecksumFormat::bsd, hasher::HashAlgorithm::crc32, lines),
            "CRC32 (b) = 0a1b2c3d\nCRC32 (a) = ffffffff\n");
  EXPECT_EQ(render_checksum_file(ChecksumFormat::sfv, hasher::HashAlgorithm::crc32, lines),
            "b 0A1B2C3D\na FFFFFFFF\n");
  EXPECT_EQ(render_checksum_file(ChecksumFormat::gnu, hasher::HashAlgorithm::md5, {}), "");
}

TEST(ChecksumFormat, FormatIdsAndTagsAreExact) {
  EXPECT_EQ(checksum_format_from_id("gnu"), ChecksumFormat::gnu);
  EXPECT_EQ(checksum_format_from_id("bsd"), ChecksumFormat::bsd);
  EXPECT_EQ(checksum_format_from_id("sfv"), ChecksumFormat::sfv);
  EXPECT_EQ(checksum_format_from_id("GNU"), std::nullopt);
  EXPECT_EQ(bsd_tag(hasher::HashAlgorithm::blake2b512), "BLAKE2b");
  EXPECT_EQ(bsd_tag(hasher::HashAlgorithm::ripemd160), "RMD160");
  EXPECT_EQ(bsd_tag(hasher::HashAlgorithm::xxh364), std::nullopt);
}

}  // namespace
}  // namespace tarnvell::core
