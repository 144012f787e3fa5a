/*
 * Tests read_checksum_list, which turns the bytes of a checksum list plus the list's file name
 * into entries and unreadable lines. Each entry carries its line number, layout, the source of its
 * algorithm, the candidate algorithms, the lower-case digest, the path, an unsupported algorithm
 * label and a leniency flag. Each unreadable line carries a reason. Further tests cover the
 * name-only helpers algorithm_from_list_name and is_checksum_list_name, the content check
 * reads_as_checksum_list, and round trips through render_checksum_file for every catalogue
 * algorithm.
 */
#include "core/checksums/checksum_list.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/checksums/checksum_format.h"

namespace tarnvell::core {
namespace {

using hasher::HashAlgorithm;
using enum HashAlgorithm;

// Digests of one repeated digit: only their lengths of 64, 32, 128 and 40 hex digits matter to the
// reader.
const std::string H64(64, 'a');
const std::string H32(32, 'b');
const std::string H128(128, 'c');
const std::string H40(40, 'd');

// Every algorithm whose hexadecimal digests have `hex_digits`, by rank: the candidates of a digest
// whose list names no algorithm. The checksums of cksum and sum are never written in hexadecimal.
std::vector<HashAlgorithm> of_length(std::size_t hex_digits) {
  // Walks algorithms_by_rank, so the result keeps rank order. That order is the order of the
  // candidates the reader offers when only a length is known.
  std::vector<HashAlgorithm> out;
  for (const HashAlgorithm algorithm : hasher::algorithms_by_rank()) {
    const hasher::AlgorithmInfo& info = hasher::algorithm_info(algorithm);
    // Algorithms whose lists write decimal checksums are left out: a hex digest of the right
    // length never stands for them.
    if (info.hex_digits == hex_digits && !info.lists.decimal.written()) {
      out.push_back(algorithm);
    }
  }
  return out;
}

TEST(ChecksumList, TheMostPublishedOfALengthComesFirst) {
  EXPECT_EQ(of_length(64).front(), sha256);
  EXPECT_EQ(of_length(32).front(), md5);
  EXPECT_EQ(of_length(40).front(), sha1);
  EXPECT_EQ(of_length(8).front(), crc32);
  // Length 16 yields exactly two candidates, so a 16-digit digest stays ambiguous without a list
  // name or tag.
  EXPECT_EQ(of_length(16).size(), 2u);  // XXH3-64 and XXH64
  EXPECT_EQ(of_length(4), std::vector<HashAlgorithm>{crc16});
}

// One expected entry. line is 1-based and counts every line, blank and comment lines included.
// expected is the digest in lower case.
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
  // The 1-based numbers of the refused lines, in the order the reader reports them.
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
  // Computed once, as the candidate set for a 64-digit digest in a list whose name says nothing.
  const std::vector<HashAlgorithm> any64 = of_length(64);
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
      {"a digest that does not fit the list's name is no other algorithm's",
       "SHA256SUMS",
       H128 + "  a\n",
       {},
       {1}},
      {"no name: the length offers every algorithm of it",
       "CHECKSUMS",
       H64 + "  a\n" + H32 + "  b\n" + std::string(8, '0') + "  c\n",
       {{1, gnu, length, any64, H64, "a"},
        {2, gnu, length, of_length(32), H32, "b"},
        {3, gnu, length, of_length(8), std::string(8, '0'), "c"}},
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
       "FROBNICATE (a) = " + H128 + "\nSHA256 (b) = " + H32 + "\nSHA256 () = " + H64 + "\n",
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
    // Stops this case before indexing entries past the end when the count is wrong.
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
      // Every refused line must carry a non-empty reason.
      EXPECT_FALSE(line.reason.empty());
      unreadable.push_back(line.line);
    }
    EXPECT_EQ(unreadable, c.unreadable_lines);
  }
}

// Digests of the files "a" ("alpha\n") and "b c" ("bravo\n"), as the tools named beside each list
// below wrote them.
const std::string SHA256_A = "b6a98d9ce9a2d9149288fa3df42d377c3e42737afdcdaf714e33c0a100b51060";
const std::string SHA256_BC = "5da8f23decf397b13f4f55b6fb8a61936238bfe08ed9d901132974f1beccc45c";
const std::string SHA1_A = "d046cd9b7ffb7661e449683313d41f6fc33e3130";
const std::string SHA1_BC = "bb596efe9e3023a502013767a0559a94a5eea4bc";
const std::string MD5_A = "9f9f90dbe3e5ee1218c86b8839db1995";
const std::string MD5_BC = "df34f5f71a4e812327ac9b04538386af";
const std::string XXH32_A = "1668bcb8";
const std::string XXH64_A = "e56631e04077c052";
const std::string XXH64_BC = "b9ac6e9ed0ab8eef";
const std::string XXH128_A = "890c8a5c5ad2a8a2edba9e94785346a3";
const std::string XXH3_A = "3bddaa0189adc31f";
const std::string SM3_A = "874888be6a479d06746cad54e28a9ed1a99ff02397962972efebdf47f59a290e";
const std::string BLAKE2B160_A = "fae750ac77ea8358c2fb1726abc649912561c95b";
const std::string BLAKE2B224_A = "d9cc43aa2b265a4c9ecb72ff3eb8abae0b8d65f9a91bd43e9526e852";
const std::string BLAKE2B256_A = "67b755180b7a98f6aa26a92770d6d674d1b24d041554a3c59ccd47bf851a9081";
const std::string BLAKE2B384_A =
    "9c41810981cc8a8ce3be7e62a28041d652eb124eeafd400dda634b67fa7bef3f8f3eb36a614f392d6c605a6fff642f"
    "2d";
const std::string SHA512256_A = "b9d56c98a3408e1e725a520d8b435350ee92d0144a2d08af92a58821edaacbf1";
const std::string CRC32C_A = "497a1a3d";
const std::string WHIRLPOOL_A =
    "63f2ca7f983e9c0d7d9d0ca5314ce1b2bf2e6b796b998b549dfe150697a6a8cb6e11c6fb46ed26aa5a4148f8f3b9cd"
    "e8080111ceecff106fe5d8d4c70adad12e";

// With a NUL byte inside, which a string literal would end at.
template <std::size_t N>
std::string bytes(const char (&text)[N]) {
  // N counts the literal's terminating NUL. N - 1 drops only that one and keeps every NUL inside.
  return std::string(text, N - 1);
}

// One entry as read: its name, digest and algorithms, or the name of one Tarnvell does not compute.
struct Read {
  // One entry as the tool test expects it. When unsupported holds a label, candidates is empty:
  // the entry names an algorithm it cannot check.
  std::string path;
  std::string expected;
  std::vector<HashAlgorithm> candidates;
  std::string unsupported;
};

struct ToolCase {
  const char* what;  // the command that wrote the list, or how its bytes were made
  std::string list_name;
  std::string bytes;
  std::vector<Read> entries;
  std::vector<std::size_t> unreadable_lines;
};

// Lists as sha256sum --zero, rhash --bsd, xxhsum, coreutils' cksum, sum and b2sum, openssl and
// md5sum write them, and lines no tool writes but a hostile list may hold: each is read as its
// writer meant it, an algorithm Tarnvell does not compute is named and never exchanged for another
// of its length, and what cannot be read is refused rather than guessed.
TEST(ChecksumList, ReadsTheListsOfTheCommonToolsAsTheirWritersMeantThem) {
  const ToolCase cases[] = {
      {"sha256sum --zero a 'b c'",
       "SHA256SUMS",
       SHA256_A + bytes("  a\0") + SHA256_BC + bytes("  b c\0"),
       {{"a", SHA256_A, {sha256}, ""}, {"b c", SHA256_BC, {sha256}, ""}},
       {}},
      {"sha256sum --zero: a line feed and a backslash are names' bytes, not escapes",
       "SHA256SUMS",
       H64 + bytes("  new\nline\0") + H64 + bytes("  back\\slash\0") + H64 + bytes("  cr\r\0"),
       {{"new\nline", H64, {sha256}, ""},
        {"back\\slash", H64, {sha256}, ""},
        {"cr\r", H64, {sha256}, ""}},
       {}},
      {"sha256sum --zero --tag a 'b c', its last NUL cut off",
       "CHECKSUMS",
       "SHA256 (a) = " + SHA256_A + bytes("\0SHA256 (b c) = ") + SHA256_BC,
       {{"a", SHA256_A, {sha256}, ""}, {"b c", SHA256_BC, {sha256}, ""}},
       {}},
      {"a NUL in a list of lines: the name is not cut there",
       "SHA256SUMS",
       SHA256_A + bytes("  a\0.txt\n") + SHA256_BC + "  b c\n",
       {{"b c", SHA256_BC, {sha256}, ""}},
       {1}},
      {"rhash --bsd --md5 --sha1 --sha256 a 'b c'",
       "CHECKSUMS",
       "MD5   (a) = " + MD5_A + "\nSHA1  (a) = " + SHA1_A + "\nSHA256 (a) = " + SHA256_A +
           "\nMD5   (b c) = " + MD5_BC + "\nSHA1  (b c) = " + SHA1_BC +
           "\nSHA256 (b c) = " + SHA256_BC + "\n",
       {{"a", MD5_A, {md5}, ""},
        {"a", SHA1_A, {sha1}, ""},
        {"a", SHA256_A, {sha256}, ""},
        {"b c", MD5_BC, {md5}, ""},
        {"b c", SHA1_BC, {sha1}, ""},
        {"b c", SHA256_BC, {sha256}, ""}},
       {}},
      {"xxhsum a 'b c' (XXH64) as files.xxh64",
       "files.xxh64",
       XXH64_A + "  a\n" + XXH64_BC + "  b c\n",
       {{"a", XXH64_A, {xxh64}, ""}, {"b c", XXH64_BC, {xxh64}, ""}},
       {}},
      {"xxhsum a 'b c' as a list whose name says nothing: the length alone is tried",
       "CHECKSUMS",
       XXH64_A + "  a\n" + XXH64_BC + "  b c\n",
       {{"a", XXH64_A, of_length(16), ""}, {"b c", XXH64_BC, of_length(16), ""}},
       {}},
      {"xxhsum -H2 a as a.XXH128",
       "a.XXH128",
       XXH128_A + "  a\n",
       {{"a", XXH128_A, {xxh128}, ""}},
       {}},
      {"xxhsum --tag -H0 a, xxhsum -H3 a",
       "CHECKSUMS",
       "XXH32 (a) = " + XXH32_A + "\nXXH3 (a) = " + XXH3_A + "\n",
       {{"a", XXH32_A, {xxh32}, ""}, {"a", XXH3_A, {xxh364}, ""}},
       {}},
      {"cksum -a sm3 a, cksum -a blake2b -l 256 a, rhash --bsd --crc32c --whirlpool a",
       "CHECKSUMS",
       "SM3 (a) = " + SM3_A + "\nBLAKE2b-256 (a) = " + BLAKE2B256_A + "\nCRC32C (a) = " + CRC32C_A +
           "\nWHIRLPOOL (a) = " + WHIRLPOOL_A + "\n",
       {{"a", SM3_A, {sm3}, ""},
        {"a", BLAKE2B256_A, {blake2b256}, ""},
        {"a", CRC32C_A, {crc32c}, ""},
        {"a", WHIRLPOOL_A, {}, "WHIRLPOOL"}},
       {}},
      {"b2sum -l 160, -l 256, -l 384 and -l 512 a: B2SUMS, whose lengths the digests give",
       "B2SUMS",
       BLAKE2B160_A + "  a\n" + BLAKE2B256_A + "  a\n" + BLAKE2B384_A + "  a\n" + H128 + "  a\n",
       {{"a", BLAKE2B160_A, {blake2b160}, ""},
        {"a", BLAKE2B256_A, {blake2b256}, ""},
        {"a", BLAKE2B384_A, {blake2b384}, ""},
        {"a", H128, {blake2b512}, ""}},
       {}},
      {"b2sum -l 224 a, and --tag: a length no row computes",
       "B2SUMS",
       BLAKE2B224_A + "  a\nBLAKE2b-224 (a) = " + BLAKE2B224_A + "\nBLAKE2b (a) = " + BLAKE2B256_A +
           "\n",
       {{"a", BLAKE2B224_A, {}, "BLAKE2b-224"},
        {"a", BLAKE2B224_A, {}, "BLAKE2b-224"},
        {"a", BLAKE2B256_A, {blake2b256}, ""}},
       {}},
      {"openssl dgst -sha512-256 a, shasum -a 512256 --tag a",
       "CHECKSUMS",
       "SHA2-512/256(a)= " + SHA512256_A + "\nSHA512/256 (a) = " + SHA512256_A + "\n",
       {{"a", SHA512256_A, {sha512256}, ""}, {"a", SHA512256_A, {sha512256}, ""}},
       {}},
      {"a tag with a digest of another length",
       "CHECKSUMS",
       "XXH64 (a) = " + XXH128_A + "\nWHIRLPOOL (a) = " + H64 + "\n",
       {},
       {1, 2}},
      {"cksum a 'b c'",
       "CHECKSUMS",
       "3650393976 6 a\n860132978 6 b c\n",
       {{"a", "d9949778", {cksum}, ""}, {"b c", "33449672", {cksum}, ""}},
       {}},
      {"cksum a with a CRC of eight digits and a name like a CRC32",
       "CHECKSUMS",
       "12345678 6 deadbeef\n",
       {{"deadbeef", "00bc614e", {cksum}, ""}},
       {}},
      {"sum a 'b c': BSD's layout pads",
       "CHECKSUMS",
       "18540     1 a\n20597     1 b c\n",
       {{"a", "486c", {bsd_sum}, ""}, {"b c", "5075", {bsd_sum}, ""}},
       {}},
      {"sum -s a 'b c': every checksum of 16 bits is a System V sum, not a CRC",
       "CHECKSUMS",
       "528 1 a\n548 1 b c\n",
       {{"a", "0210", {sysv_sum}, ""}, {"b c", "0224", {sysv_sum}, ""}},
       {}},
      {"sum -s a in a list named for cksum's CRC",
       "CKSUMS",
       "528 1 a\n",
       {{"a", "00000210", {cksum}, ""}},
       {}},
      {"sum and sum -s: the lines of two tools",
       "CHECKSUMS",
       "18540     1 a\n528 1 a\n",
       {{"a", "486c", {bsd_sum}, ""}, {"a", "0210", {sysv_sum}, ""}},
       {}},
      {"sum of files of ten thousand blocks: BSD and System V lay them out alike",
       "CHECKSUMS",
       "18540 10000 a\n20597 12345 b c\n",
       {{"a", "486c", {bsd_sum, sysv_sum}, ""}, {"b c", "5075", {bsd_sum, sysv_sum}, ""}},
       {}},
      {"cksum -z a", "CHECKSUMS", bytes("3650393976 6 a\0"), {{"a", "d9949778", {cksum}, ""}}, {}},
      {"a cksum line among sha256sum's",
       "CHECKSUMS",
       SHA256_A + "  a\n860132978 6 b c\n",
       {{"a", SHA256_A, of_length(64), ""}, {"b c", "33449672", {cksum}, ""}},
       {}},
      {"decimals that no tool lays out so: a zero-padded CRC, sums too wide",
       "CHECKSUMS",
       "0123456789 6 a\n99999     1 b\n12345678901 6 c\n",
       {},
       {1, 2, 3}},
      {"md5sum a as a.sha256", "a.sha256", MD5_A + "  a\n", {}, {1}},
      {"a digest alone in a list whose name holds a NUL",
       bytes("a\0b.sha256"),
       SHA256_A + "\n",
       {},
       {1}},
      {"md5sum a as SHA256SUMS", "SHA256SUMS", MD5_A + "  a\n", {}, {1}},
      {"sha256sum a 'b c' with TABs, one with the binary mark",
       "SHA256SUMS",
       SHA256_A + "\ta\n" + SHA256_BC + "\t*b c\n",
       {{"a", SHA256_A, {sha256}, ""}, {"b c", SHA256_BC, {sha256}, ""}},
       {}},
  };
  for (const ToolCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ChecksumList list = read_checksum_list(c.bytes, c.list_name);
    // Stops this case before indexing entries past the end when the count is wrong.
    ASSERT_EQ(list.entries.size(), c.entries.size());
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
      SCOPED_TRACE(i);
      const ListEntry& got = list.entries[i];
      EXPECT_EQ(got.path, c.entries[i].path);
      EXPECT_EQ(got.expected, c.entries[i].expected);
      EXPECT_EQ(got.candidates, c.entries[i].candidates);
      EXPECT_EQ(got.unsupported, c.entries[i].unsupported);
    }
    std::vector<std::size_t> unreadable;
    for (const UnreadableLine& line : list.unreadable) {
      EXPECT_FALSE(line.reason.empty());
      unreadable.push_back(line.line);
    }
    EXPECT_EQ(unreadable, c.unreadable_lines);
  }
}

// Hundreds of NUL-separated records are hundreds of entries, whatever a name holds.
TEST(ChecksumList, ReadsEveryRecordOfALongNulSeparatedList) {
  std::string text;
  for (int i = 0; i < 500; ++i) {
    // Every seventh record, i = 0, 7, 14 and so on, puts an LF inside the name. That LF must not
    // split the record.
    text += H64 + "  file " + std::to_string(i) + (i % 7 == 0 ? "\nwith a line feed" : "");
    text += '\0';
  }
  const ChecksumList list = read_checksum_list(text, "SHA256SUMS");
  ASSERT_EQ(list.entries.size(), 500u);
  EXPECT_TRUE(list.unreadable.empty());
  // Entry 7 comes from i = 7, one of the names with an LF in it.
  EXPECT_EQ(list.entries[7].path, "file 7\nwith a line feed");
  EXPECT_EQ(list.entries[499].line, 500u);
}

TEST(ChecksumList, ListsOfCksumAndCutNulRecordsReadAsLists) {
  EXPECT_TRUE(reads_as_checksum_list("3650393976 6 a\n860132978 6 b c\n", "CHECKSUMS"));
  EXPECT_TRUE(reads_as_checksum_list(
      SHA256_A + bytes("  a\0") + SHA256_BC + bytes("  b c\0") + SHA256_A.substr(0, 9),
      "SHA256SUMS"));  // cut mid-record
}

// sha256sum -c refuses a byte-order mark, an openssl-spaced tag and a lone digest; b3sum --check
// also refuses CRLF, capital digits and one space after the digest.
TEST(ChecksumList, MarksTheLinesReadWithATolerance) {
  struct LenientCase {
    std::string line;
    bool lenient;
  };

  // lenient is set for anything that needed a tolerance: a BOM, CRLF, capital digits, one blank,
  // TAB separation, extra blanks before a tag, the bracket-equals spacing, a lone digest, an
  // escaped line with CR, or a NUL record end.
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
      {H64 + "\ta\n", true},
      {"SHA256   (a) = " + H64 + "\n", true},
      {H64 + std::string("  a\0", 4), true},
  };
  for (const LenientCase& c : cases) {
    SCOPED_TRACE(c.line);
    // The list name "a.sha256" gives sha256, and with it the path for a digest that stands alone.
    const ChecksumList list = read_checksum_list(c.line, "a.sha256");
    ASSERT_EQ(list.entries.size(), 1u);
    EXPECT_EQ(list.entries[0].lenient, c.lenient);
  }
}

TEST(ChecksumList, UnreadableLinesSayWhy) {
  const ChecksumList list =
      read_checksum_list(std::string(10, 'a') + "  a\nFROBNICATE (a) = " + H128 + "\nhello\n" +
                             H64 + std::string("  a\0b\n", 6) + "XXH64 (a) = " + H32 + "\n" +
                             "WHIRLPOOL (a) = " + H64 + "\n",
                         "CHECKSUMS");
  // One reason for each refused line, in the order of the lines.
  ASSERT_EQ(list.unreadable.size(), 6u);
  EXPECT_EQ(list.unreadable[0].reason, "A digest of 10 hexadecimal digits fits no algorithm");
  EXPECT_EQ(list.unreadable[1].reason, "Unknown algorithm \"FROBNICATE\"");
  EXPECT_EQ(list.unreadable[2].reason, "Not a checksum line");
  EXPECT_EQ(list.unreadable[3].reason, "The line holds a NUL byte, which no file name can");
  EXPECT_EQ(list.unreadable[4].reason, "A XXH64 digest has 16 hexadecimal digits, not 32");
  EXPECT_EQ(list.unreadable[5].reason, "A WHIRLPOOL digest has 128 hexadecimal digits, not 64");
  // When the list's name names the algorithm, the length message uses that algorithm's display
  // name.
  EXPECT_EQ(read_checksum_list(H32 + "  a\n", "a.sha256").unreadable.at(0).reason,
            "A SHA-256 digest has 64 hexadecimal digits, not 32");
}

TEST(ChecksumList, ListNamesPromiseTheirAlgorithm) {
  struct NameCase {
    const char* name;
    std::optional<HashAlgorithm> algorithm;
    bool is_list;
  };

  // Names are matched without regard to case, both as a whole-name suffix like "SUMS" and as an
  // extension. is_checksum_list_name can hold where no algorithm is found, for example in
  // "CHECKSUMS" or "lab3sums".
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
      {"files.xxh64", xxh64, true},
      {"XXH128SUMS", xxh128, true},
      {"a.sm3sum", sm3, true},
      {"x.sha3-384", sha3384, true},
      {"SHA512-256SUMS", sha512256, true},
      {"CRC32CSUMS", crc32c, true},
      {"x.crc32c", crc32c, true},
      {"CKSUMS", cksum, true},
      {"x.sysv", sysv_sum, true},
      // Lists of algorithms Tarnvell does not compute are lists, of no algorithm it could use.
      {"files.whirlpool", std::nullopt, true},
      {"GOST12-256SUMS", std::nullopt, true},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(algorithm_from_list_name(c.name), c.algorithm);
    EXPECT_EQ(is_checksum_list_name(c.name), c.is_list);
  }
}

TEST(ChecksumList, ContentDecidesWhetherANamedFileIsAList) {
  // reads_as_checksum_list looks at the content as well as the name, and tolerates a list cut off
  // mid-line.
  EXPECT_TRUE(reads_as_checksum_list(H64 + "  a\n" + H64 + "  b\n", "SHA256SUMS"));
  EXPECT_TRUE(reads_as_checksum_list(H64 + "  a\n" + H64 + "  b\n" + H64.substr(0, 9),
                                     "SHA256SUMS"));  // cut mid-line
  EXPECT_FALSE(reads_as_checksum_list("just some notes\nabout a release\n", "CHECKSUMS"));
  // Empty content is not a list, whatever the name promises.
  EXPECT_FALSE(reads_as_checksum_list("", "SHA256SUMS"));
  // Binary bytes under a list-like name are not a list.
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
  // GNU and BSD escape every name here, so each must come back exactly, all under sha256.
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

// Every row's lists, in every format the row is written in, read back under the row's list name as
// the same names and digests, of that algorithm (among those of its length where the list's name
// settles nothing, as XXH364SUMS and CRC8SUMS do not).
TEST(ChecksumList, EveryAlgorithmsListsReadBackAsThatAlgorithm) {
  const std::vector<std::string> names = {"a",           "back\\slash", "new\nline",
                                          "two  spaces", "*star",       "a) = b",
                                          "cr\r",        " lead",       "r\xe9sum\xe9"};
  for (const hasher::AlgorithmInfo& info : hasher::catalogue()) {
    // A digest of the row's exact length that is not all zeros, e.g. "0007" for a four-digit row.
    const std::string hex = std::string(info.hex_digits - 1, '0') + "7";
    std::vector<ChecksumLine> lines;
    for (const std::string& name : names) {
      lines.push_back({name, hex, 1500});
    }
    for (const ChecksumFormat format :
         {ChecksumFormat::gnu, ChecksumFormat::bsd, ChecksumFormat::sfv, ChecksumFormat::cksum}) {
      const auto text = render_checksum_file(format, info.algorithm, lines);
      // A format the algorithm cannot be written in returns an error, and the loop skips it.
      if (!text) {
        continue;
      }
      SCOPED_TRACE(std::string(info.display_name) + " as " +
                   std::to_string(static_cast<int>(format)));
      const ChecksumList list = read_checksum_list(
          text->text, format == ChecksumFormat::sfv ? "x.sfv" : std::string(info.lists.list_name));
      EXPECT_TRUE(list.unreadable.empty());
      // Every name is either read or left out by the writer; none is refused on reading.
      ASSERT_EQ(list.entries.size() + text->left_out.size(), names.size());
      std::size_t next = 0;
      for (const ListEntry& entry : list.entries) {
        // Skips the indices the writer left out. With find, this check does not rely on left_out
        // being sorted.
        while (std::find(text->left_out.begin(), text->left_out.end(), next) !=
               text->left_out.end()) {
          ++next;
        }
        EXPECT_EQ(entry.path, names[next++]);
        EXPECT_EQ(entry.expected, hex);
        // Containment rather than equality, because a list name that settles nothing yields every
        // algorithm of the length.
        EXPECT_NE(std::find(entry.candidates.begin(), entry.candidates.end(), info.algorithm),
                  entry.candidates.end());
      }
    }
  }
}

}  // namespace
}  // namespace tarnvell::core
