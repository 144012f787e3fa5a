/*
 * Tests find_published_digest. It looks beside a file for a published checksum list that names it
 * and returns the digest, the algorithms it could belong to, the list's name and path, and the
 * line it was on. The cases cover per-file digest files named by extension, folder-wide lists in
 * GNU and BSD layouts, lists that name no algorithm, and inputs that must find nothing.
 * published_digest_json is checked for its serialised form, both for a result and for no result.
 */
#include "core/checksums/published_digest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/commands/verify_json.h"
#include "core/testing/fakes.h"

namespace tarnvell::core {
namespace {

namespace fs = std::filesystem;
using hasher::HashAlgorithm;

// All-'a' and all-'b' digests, 64 and 128 hex digits long.
const std::string H64(64, 'a');
const std::string H128(128, 'b');

// The candidates of a hexadecimal digest of `hex_digits` in a list that names no algorithm: every
// algorithm of that length, by rank.
std::vector<HashAlgorithm> of_length(std::size_t hex_digits) {
  // Algorithms whose lists have a decimal form written are left out, and the order follows
  // algorithms_by_rank.
  std::vector<HashAlgorithm> out;
  for (const HashAlgorithm algorithm : hasher::algorithms_by_rank()) {
    const hasher::AlgorithmInfo& info = hasher::algorithm_info(algorithm);
    if (info.hex_digits == hex_digits && !info.lists.decimal.written()) {
      out.push_back(algorithm);
    }
  }
  return out;
}

TEST(PublishedDigest, FindsEachNamingPattern) {
  struct Case {
    const char* what;
    std::string list_name;
    std::string content;
    std::string hex;  // empty: nothing is found
    std::vector<HashAlgorithm> candidates;
    // The 1-based line of the digest in the list; 0 where nothing is found.
    std::size_t line;
  };

  const Case cases[] = {
      {"X.sha256 with a name", "x.iso.sha256", H64 + "  x.iso\n", H64, {HashAlgorithm::sha256}, 1},
      {"X.sha512 with only the digest",
       "x.iso.sha512",
       H128 + "\n",
       H128,
       {HashAlgorithm::sha512},
       1},
      {"X.sha1",
       "x.iso.sha1",
       std::string(40, 'c') + " *x.iso\n",
       std::string(40, 'c'),
       {HashAlgorithm::sha1},
       1},
      {"X.md5 in capitals",
       "x.iso.md5",
       std::string(32, 'D') + "  x.iso\n",
       std::string(32, 'd'),
       {HashAlgorithm::md5},
       1},
      {"X.b3", "x.iso.b3", H64 + "  x.iso\n", H64, {HashAlgorithm::blake3}, 1},
      {"SHA256SUMS naming X among others",
       "SHA256SUMS",
       std::string(64, 'e') + "  other.iso\n" + H64 + "  x.iso\n",
       H64,
       {HashAlgorithm::sha256},
       2},
      {"SHA512SUMS in the BSD format",
       "SHA512SUMS",
       "SHA512 (x.iso) = " + H128 + "\n",
       H128,
       {HashAlgorithm::sha512},
       1},
      {"CHECKSUMS with ./X and no algorithm named", "CHECKSUMS", H64 + "  ./x.iso\n", H64,
       of_length(64), 1},
      {"a *.sha256sum list found by looking in the folder",
       "release-1.2.sha256sum",
       H64 + "  x.iso\n",
       H64,
       {HashAlgorithm::sha256},
       1},
      {"rhash --bsd -a: the digests of algorithms Tarnvell does not compute are passed over",
       "CHECKSUMS",
       "WHIRLPOOL (x.iso) = " + H128 + "\nSHA256 (x.iso) = " + H64 + "\n",
       H64,
       {HashAlgorithm::sha256},
       2},
      {"a list of xxhsum's",
       "x.iso.xxh64",
       "0123456789abcdef  x.iso\n",
       "0123456789abcdef",
       {HashAlgorithm::xxh64},
       1},
      {"a list of an algorithm Tarnvell does not compute",
       "x.iso.whirlpool",
       H128 + "  x.iso\n",
       "",
       {},
       0},
      {"a list that does not name X", "SHA256SUMS", H64 + "  other.iso\n", "", {}, 0},
      {"a file with another name beside X", "notes.txt", H64 + "  x.iso\n", "", {}, 0},
      {"a list too large to read",
       "SHA256SUMS",
       std::string(PUBLISHED_LIST_LIMIT, '#') + "\n" + H64 + "  x.iso\n",
       "",
       {},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own directory holding x.iso and one list, so cases cannot see each
    // other's files.
    testing::TempDir dir;
    testing::write_file(dir / "x.iso", "image");
    testing::write_file(dir / c.list_name, c.content);
    const auto found = find_published_digest((dir / "x.iso").string());
    // An empty hex means only the absence of a result is checked.
    if (c.hex.empty()) {
      EXPECT_EQ(found.has_value(), false);
      continue;
    }
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->hex, c.hex);
    EXPECT_EQ(found->candidates, c.candidates);
    EXPECT_EQ(found->source, c.list_name);
    EXPECT_EQ(found->source_path, (dir / c.list_name).string());
    EXPECT_EQ(found->line, c.line);
  }
}

// The per-file x.iso.sha256 and the folder SHA256SUMS both name x.iso with different digests; the
// per-file one wins. Its JSON keys come in the order hash, candidates, source, sourcePath, line.
TEST(PublishedDigest, TheFilesOwnDigestFileComesBeforeAFolderList) {
  testing::TempDir dir;
  testing::write_file(dir / "x.iso", "image");
  testing::write_file(dir / "SHA256SUMS", std::string(64, 'f') + "  x.iso\n");
  testing::write_file(dir / "x.iso.sha256", H64 + "\n");
  const auto found = find_published_digest((dir / "x.iso").string());
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->source, "x.iso.sha256");
  EXPECT_EQ(published_digest_json(found),
            "{\"hash\":\"" + H64 +
                "\",\"candidates\":[\"SHA-256\"],\"source\":\"x.iso.sha256\","
                "\"sourcePath\":\"" +
                (dir / "x.iso.sha256").string() + "\",\"line\":1}");
  EXPECT_EQ(published_digest_json(std::nullopt), "null");
}

// Nothing is found with no list beside the file, for a bare relative name, or for a path ending in
// a slash.
TEST(PublishedDigest, AFileAloneOrOnlyAFolderFindsNothing) {
  testing::TempDir dir;
  testing::write_file(dir / "x.iso", "image");
  EXPECT_FALSE(find_published_digest((dir / "x.iso").string()).has_value());
  EXPECT_FALSE(find_published_digest("x.iso").has_value());
  EXPECT_FALSE(find_published_digest(dir.path().string() + "/").has_value());
}

}  // namespace
}  // namespace tarnvell::core
