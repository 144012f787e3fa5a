#include "core/checksums/checksum_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/checksums/checksum_format.h"

namespace tarnvell::core {
namespace {

using hasher::HashAlgorithm;
using enum HashAlgorithm;

const std::string H64(64, 'a');
const std::string H32(32, 'b');
const std::string H128(128, 'c');
const std::string H40(40, 'd');

struct Expected {
  std::size_t line;
  ListFormat format;
  AlgorithmSource source;
  std::vector<HashAlgorithm> candidates;
  std::string expected;
  std::string path;
};

struct Case {
  const char* what;
  std::string list_name;
  std::string bytes;
  std::vector<Expected> entries;
  std::vector<std::size_t> unreadable_lines;
};

// Lines as sha256sum, sha256sum --tag, b3sum, rhash --bsd/--sfv and hand editors leave them.
TEST(ChecksumList, ReadsEachFormatAndItsAwkwardLines) {
  const auto gnu = ListFormat::gnu;
  const auto bsd = ListFormat::bsd;
  const auto sfv = ListFormat::sfv;
  const auto only = ListFormat::digest_only;
  const auto tag = AlgorithmSource::tag;
  const auto named = AlgorithmSource::list_name;
  const auto length = AlgorithmSource::digest_length;
  const std::vector<HashAlgorithm> any64 = {sha256, blake3, sha3256, blake2s256};
  const Case cases[] = {
      {"GNU text and binary marks",
       "SHA256SUMS",
       H64 + "  a.iso\n" + H64 + " *b.img\n",
       {{1, gnu, named, {sha256}, H64, "a.iso"}, {2, gnu, named, {sha256}, H64, "b.img"}},
       {}},
      {"one space, as some writers leave it",
       "SHA256SUMS",
       H64 + " a\n",
       {{1, gnu, named, {sha256}, H64, "a"}},
       {}},
      {"CRLF, BOM, blanks, comments",
       "x.sha256",
       "\xEF\xBB\xBF# made by hand\r\n\r\n" + H64 + "  a\r\n  \r\n; note\r\n" + H64 + "  b\r\n",
       {{3, gnu, named, {sha256}, H64, "a"}, {6, gnu, named, {sha256}, H64, "b"}},
       {}},
      {"upper-case digits are read in lower case",
       "MD5SUMS",
       std::string(32, 'F') + "  a\n",
       {{1, gnu, named, {md5}, std::string(32, 'f'), "a"}},
       {}},
      {"escaped names",
       "SHA256SUMS",
       "\\" + H64 + "  back\\\\slash\n\\" + H64 + "  new\\nline\n\\" + H64 + "  cr\\r\n",
       {{1, gnu, named, {sha256}, H64, "back\\slash"},
        {2, gnu, named, {sha256}, H64, "new\nline"},
        {3, gnu, named, {sha256}, H64, "cr\r"}},
       {}},
      {"an unknown escape and a name that ends in a backslash",
       "SHA256SUMS",
       "\\" + H64 + "  a\\tb\n\\" + H64 + "  a\\\n",
       {},
       {1, 2}},
      {"a backslash in a plain line is a name's byte",
       "SHA256SUMS",
       H64 + "  a\\b\n",
       {{1, gnu, named, {sha256}, H64, "a\\b"}},
       {}},
      {"names keep spaces, a leading star and a closing bracket",
       "SHA256SUMS",
       H64 + "  two  spaces \n" + H64 + "  *star\n",
       {{1, gnu, named, {sha256}, H64, "two  spaces "}, {2, gnu, named, {sha256}, H64, "*star"}},
       {}},
      {"duplicates are separate entries",
       "SHA1SUMS",
       H40 + "  a\n" + H40 + "  a\n",
       {{1, gnu, named, {sha1}, H40, "a"}, {2, gnu, named, {sha1}, H40, "a"}},
       {}},
      {"../ and absolute paths are kept as listed",
       "SHA256SUMS",
       H64 + "  ../up/a\n" + H64 + "  /abs/b\n",
       {{1, gnu, named, {sha256}, H64, "../up/a"}, {2, gnu, named, {sha256}, H64, "/abs/b"}},
       {}},
      {"truncated digests and lines without a digest",
       "SHA256SUMS",
       std::string(63, 'a') + "  a\n" + "not a line\n" + H64 + "  b\n",
       {{3, gnu, named, {sha256}, H64, "b"}},
       {1, 2}},
      {"a name that does not fit the length falls back to the length",
       "SHA256SUMS",
       H128 + "  a\n",
       {{1, gnu, length, {sha512, blake2b512, sha3512}, H128, "a"}},
       {}},
      {"no name: the length offers every algorithm of it",
       "CHECKSUMS",
       H64 + "  a\n" + H32 + "  b\n" + std::string(8, '0') + "  c\n",
       {{1, gnu, length, any64, H64, "a"},
        {2, gnu, length, {md5, md4}, H32, "b"},
        {3, gnu, length, {crc32}, std::string(8, '0'), "c"}},
       {}},
      {"BSD tags, mixed",
       "CHECKSUMS",
       "SHA256 (a) = " + H64 + "\nMD5 (b c) = " + H32 + "\nBLAKE2b (d) = " + H128 +
           "\nSHA3-256 (e) = " + H64 + "\nRMD160 (f) = " + H40 + "\nBLAKE3 (g) = " + H64 + "\n",
       {{1, bsd, tag, {sha256}, H64, "a"},
        {2, bsd, tag, {md5}, H32, "b c"},
        {3, bsd, tag, {blake2b512}, H128, "d"},
        {4, bsd, tag, {sha3256}, H64, "e"},
        {5, bsd, tag, {ripemd160}, H40, "f"},
        {6, bsd, tag, {blake3}, H64, "g"}},
       {}},
      {"BSD: a tag beats the list's name; escapes; brackets in names; openssl spacing",
       "MD5SUMS",
       "SHA256 (x) = " + H64 + "\n\\SHA256 (a\\nb) = " + H64 + "\nSHA256 (a) = b) = " + H64 +
           "\nSHA2-256(o)= " + H64 + "\n",
       {{1, bsd, tag, {sha256}, H64, "x"},
        {2, bsd, tag, {sha256}, H64, "a\nb"},
        {3, bsd, tag, {sha256}, H64, "a) = b"},
        {4, bsd, tag, {sha256}, H64, "o"}},
       {}},
      {"BSD: unknown tags and lengths that do not fit the tag",
       "CHECKSUMS",
       "WHIRLPOOL (a) = " + H128 + "\nSHA256 (b) = " + H32 + "\nSHA256 () = " + H64 + "\n",
       {},
       {1, 2, 3}},
      {"SFV with comments",
       "set.sfv",
       "; written by hand\nfile one.bin 0A1B2C3D\nsub/two.bin\t0a1b2c3d\n",
       {{2, sfv, named, {crc32}, "0a1b2c3d", "file one.bin"},
        {3, sfv, named, {crc32}, "0a1b2c3d", "sub/two.bin"}},
       {}},
      {"SFV lines in a list of another name",
       "CHECKSUMS",
       "name.bin 0A1B2C3D\n",
       {{1, sfv, tag, {crc32}, "0a1b2c3d", "name.bin"}},
       {}},
      {"an SFV name that starts like a digest",
       "CHECKSUMS",
       "cafe notes.txt 0A1B2C3D\n",
       {{1, sfv, tag, {crc32}, "0a1b2c3d", "cafe notes.txt"}},
       {}},
      {"in an .sfv list a name that looks like a CRC is still a name",
       "x.sfv",
       "deadbeef 0A1B2C3D\n",
       {{1, sfv, named, {crc32}, "0a1b2c3d", "deadbeef"}},
       {}},
      {"single digest with a name",
       "file.iso.sha256",
       H64 + "  file.iso\n",
       {{1, gnu, named, {sha256}, H64, "file.iso"}},
       {}},
      {"single digest alone names the list without its extension",
       "file.iso.sha256",
       H64 + "\r\n",
       {{1, only, named, {sha256}, H64, "file.iso"}},
       {}},
      {"a digest alone beside other lines lost its name",
       "file.iso.sha256",
       H64 + "\n" + H64 + "  b\n",
       {{2, gnu, named, {sha256}, H64, "b"}},
       {1}},
      {"a digest alone in a list named without an extension", "SHA256SUMS", H64 + "\n", {}, {1}},
      {"no final line feed", "B3SUMS", H64 + "  a", {{1, gnu, named, {blake3}, H64, "a"}}, {}},
      {"empty list", "SHA256SUMS", "", {}, {}},
      {"a line of only a BOM", "SHA256SUMS", "\xEF\xBB\xBF", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ChecksumList list = read_checksum_list(c.bytes, c.list_name);
    ASSERT_EQ(list.entries.size(), c.entries.size());
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
      SCOPED_TRACE(i);
      const ListEntry& got = list.entries[i];
      const Expected& want = c.entries[i];
      EXPECT_EQ(got.line, want.line);
      EXPECT_EQ(got.format, want.format);
      EXPECT_EQ(got.source, want.source);
      EXPECT_EQ(got.candidates, want.candidates);
      EXPECT_EQ(got.expected, want.expected);
      EXPECT_EQ(got.path, want.path);
    }
    std::vector<std::size_t> unreadable;
    for (const UnreadableLine& line : list.unreadable) {
      EXPECT_FALSE(line.reason.empty());
      unreadable.push_back(line.line);
    }
    EXPECT_EQ(unreadable, c.unreadable_lines);
  }
}

// sha256sum -c refuses a byte-order mark, an openssl-spaced tag and a lone digest; b3sum --check
// also refuses CRLF, capital digits and one space after the digest.
TEST(ChecksumList, MarksTheLinesReadWithATolerance) {
  struct LenientCase {
    std::string line;
    bool lenient;
  };

  const LenientCase cases[] = {
      {H64 + "  a\n", false},
      {H64 + " *a\n", false},
      {"\xEF\xBB\xBF" + H64 + "  a\n", true},
      {H64 + "  a\r\n", true},
      {std::string(64, 'A') + "  a\n", true},
      {H64 + " a\n", true},
      {"\\" + H64 + "  a\\rb\n", true},
      {"SHA256 (a) = " + H64 + "\n", false},
      {"SHA2-256(a)= " + H64 + "\n", true},
      {"name.bin 0A1B2C3D\n", false},
      {H64 + "\n", true},
  };
  for (const LenientCase& c : cases) {
    SCOPED_TRACE(c.line);
    const ChecksumList list = read_checksum_list(c.line, "a.sha256");
    ASSERT_EQ(list.entries.size(), 1u);
    EXPECT_EQ(list.entries[0].lenient, c.lenient);
  }
}

TEST(ChecksumList, UnreadableLinesSayWhy) {
  const ChecksumList list = read_checksum_list(
      std::string(10, 'a') + "  a\nWHIRLPOOL (a) = " + H128 + "\nhello\n", "CHECKSUMS");
  ASSERT_EQ(list.unreadable.size(), 3u);
  EXPECT_EQ(list.unreadable[0].reason, "A digest of 10 hexadecimal digits fits no algorithm");
  EXPECT_EQ(list.unreadable[1].reason, "Unknown algorithm \"WHIRLPOOL\"");
  EXPECT_EQ(list.unreadable[2].reason, "Not a checksum line");
}

TEST(ChecksumList, ListNamesPromiseTheirAlgorithm) {
  struct NameCase {
    const char* name;
    std::optional<HashAlgorithm> algorithm;
    bool is_list;
  };

  const NameCase cases[] = {
      {"SHA256SUMS", sha256, true},
      {"sha256sums.txt", sha256, true},
      {"ubuntu-22.04-SHA256SUMS", sha256, true},
      {"SHA512SUMS", sha512, true},
      {"MD5SUMS", md5, true},
      {"B2SUMS", blake2b512, true},
      {"B3SUMS", blake3, true},
      {"file.iso.sha256", sha256, true},
      {"file.iso.sha256sum", sha256, true},
      {"file.iso.SHA512", sha512, true},
      {"file.iso.sha1", sha1, true},
      {"file.iso.md5", md5, true},
      {"file.iso.b3", blake3, true},
      {"set.sfv", crc32, true},
      {"CHECKSUMS", std::nullopt, true},
      {"release.checksums", std::nullopt, true},
      {"readme.txt", std::nullopt, false},
      {"file.iso", std::nullopt, false},
      {"lab3sums", std::nullopt, true},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(algorithm_from_list_name(c.name), c.algorithm);
    EXPECT_EQ(is_checksum_list_name(c.name), c.is_list);
  }
}

TEST(ChecksumList, ContentDecidesWhetherANamedFileIsAList) {
  EXPECT_TRUE(reads_as_checksum_list(H64 + "  a\n" + H64 + "  b\n", "SHA256SUMS"));
  EXPECT_TRUE(reads_as_checksum_list(H64 + "  a\n" + H64 + "  b\n" + H64.substr(0, 9),
                                     "SHA256SUMS"));  // cut mid-line
  EXPECT_FALSE(reads_as_checksum_list("just some notes\nabout a release\n", "CHECKSUMS"));
  EXPECT_FALSE(reads_as_checksum_list("", "SHA256SUMS"));
  EXPECT_FALSE(
      reads_as_checksum_list("\x7f"
                             "ELF\x02\x01\x01",
                             "x.md5"));
}

// Whatever the writer writes, the reader takes back as the same names and digests.
TEST(ChecksumList, ReadsBackWhatTheWriterWrites) {
  const std::vector<std::string> names = {
      "a", "back\\slash", "new\nline", "two  spaces", "r\xe9sum\xe9", "a) = b", "*star"};
  std::vector<ChecksumLine> lines;
  for (const std::string& name : names) {
    lines.push_back({name, H64});
  }
  for (const ChecksumFormat format : {ChecksumFormat::gnu, ChecksumFormat::bsd}) {
    SCOPED_TRACE(static_cast<int>(format));
    const auto text = render_checksum_file(format, sha256, lines);
    ASSERT_TRUE(text) << text.error();
    const ChecksumList list = read_checksum_list(text->text, "SHA256SUMS");
    ASSERT_EQ(list.entries.size(), names.size());
    EXPECT_TRUE(list.unreadable.empty());
    for (std::size_t i = 0; i < names.size(); ++i) {
      EXPECT_EQ(list.entries[i].path, names[i]);
      EXPECT_EQ(list.entries[i].candidates, std::vector<HashAlgorithm>{sha256});
    }
  }
}

}  // namespace
}  // namespace tarnvell::core
