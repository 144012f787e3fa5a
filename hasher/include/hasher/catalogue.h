// The algorithm catalogue: every algorithm Tarnvell computes, its key, display name, digest size,
// cost weight, where the settings offer it and the names checksum lists give it, and the two
// records exchanged with the user interface (HashOptions, HashResult).
//
// Everything here is immutable data or plain values; safe to use from any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarnvell::hasher {

// Declaration order is the field order of HashOptions (and of its array form), not result order.
enum class HashAlgorithm : std::uint8_t {
  md4,
  md5,
  sha1,
  sha224,
  sha256,
  sha384,
  sha512,
  sha3256,
  sha3512,
  ripemd160,
  blake2b512,
  blake2s256,
  blake3,
  crc1,
  crc8,
  crc16,
  crc24,
  crc32,
  xxh364,
  sha3224,
  sha3384,
  sha512224,
  sha512256,
  blake2b160,
  blake2b256,
  blake2b384,
  sm3,
  xxh32,
  xxh64,
  xxh128,
  crc32c,
  cksum,
  bsd_sum,
  sysv_sum,
};

// The catalogue's rows; a compile-time check holds it to the enumerators.
inline constexpr std::size_t ALGORITHM_COUNT = 34;

// Up to three spellings of one name, in lower case; the unused places are empty.
using Spellings = std::array<std::string_view, 3>;

// Where the digest published for a download is looked for: beside the file ("x.iso.sha256") and
// in its folder's list (SHA256SUMS), in the folder's list only, or nowhere by its name.
enum class PublishedAs : std::uint8_t { nowhere, folder_list, beside_and_folder_list };

// The line of cksum and sum: the checksum in decimal, then the file's size counted in blocks, then
// its name ("1219131554 3 a" from cksum, "16556     1 a" from sum). An algorithm whose lists are
// written this way has a `block`; the others' lists hold hexadecimal digests.
struct DecimalLine {
  unsigned block = 0;        // bytes a counted block holds: 1 (the size in bytes), 512, 1024
  unsigned sum_width = 0;    // digits the checksum is zero-padded to, 0 for none
  unsigned count_width = 0;  // columns the count is right-aligned in, 0 for none

  constexpr bool written() const noexcept { return block != 0; }
};

// How checksum lists and the tools that write them name an algorithm.
struct ListNaming {
  std::string_view list_name;  // "SHA256SUMS": the name a list of its digests is given
  std::string_view bsd_tag;    // "SHA256" in BSD lines; empty when no common tool reads one
  Spellings tags;              // every tag a BSD line may name it by, compared ignoring case
  Spellings spellings;         // "sha256" in SHA256SUMS, x.sha256 and x.sha256sum
  bool sfv;                    // the SFV format holds it, and an x.sfv list is of its digests
  PublishedAs published;       // the first of `spellings` names the file beside a download
  // The algorithm whose list names and tags stand for this one too when a digest has this one's
  // length: B2SUMS and the tag BLAKE2b hold BLAKE2b-256 digests as b2sum -l 256 writes them.
  std::optional<HashAlgorithm> family;
  // Whether the tools that read its lists take GNU's escaped names ("\\" and "\n" after a
  // leading backslash); xxhsum, cksum and sum read names as they stand.
  bool escapes;
  DecimalLine decimal;
};

// Where the settings page offers an algorithm: the File and Text pages compute what is selected
// there, and `other` holds the algorithms offered for checksum lists, off by default.
enum class AlgorithmGroup : std::uint8_t { sha2, sha3, blake, legacy, crc, fast, other };

struct AlgorithmInfo {
  HashAlgorithm algorithm;
  std::string_view key;           // "sha256": the HashOptions key
  std::string_view display_name;  // "SHA-256": the HashResult type
  std::size_t digest_bytes;       // 32 for SHA-256, 1 for CRC8, 3 for CRC24
  std::size_t hex_digits;         // length of the digest text
  unsigned weight;                // relative cost per byte, used to split work over threads
  // Where a digest's length alone fits several algorithms, the lower rank goes first: the one
  // people publish most, tried first and named first. 0 to ALGORITHM_COUNT - 1, each once.
  unsigned rank;
  AlgorithmGroup group;
  bool on_by_default;  // selected until the user chooses otherwise
  ListNaming lists;
};

// The rows in result order (SHA-224 first).
std::span<const AlgorithmInfo> catalogue() noexcept;

// An algorithm checksum lists name that has no row: recognised by its name, so that a list of its
// digests is never read as another algorithm's, but not computed. A name a row takes resolves to
// the row first: a row that lands makes its line here dead, to be struck.
struct UncomputedAlgorithm {
  // As the tools that write it spell it ("CRC64", "WHIRLPOOL"), compared ignoring case, in tags
  // and in list names alike. A name ending in '-' is a family whose members add their length in
  // bits ("BLAKE2b-" for BLAKE2b-224), a multiple of 8 up to four times `hex_digits`.
  std::string_view name;
  std::size_t hex_digits;  // the digest's length; 0 when it has any (an extendable output)
  // The row of the family's longest member, when its tag and list names stand for any member and
  // the digest's length says which (b2sum -l 224 writes B2SUMS of BLAKE2b-224 digests).
  std::optional<HashAlgorithm> longest;
};

std::span<const UncomputedAlgorithm> uncomputed_algorithms() noexcept;

// Every algorithm by rank (SHA-256 first).
std::span<const HashAlgorithm> algorithms_by_rank() noexcept;

const AlgorithmInfo& algorithm_info(HashAlgorithm algorithm) noexcept;

std::optional<HashAlgorithm> algorithm_from_key(std::string_view key) noexcept;

// The selection: one flag per algorithm, indexed in declaration order. Absent means false.
struct HashOptions {
  std::array<bool, ALGORITHM_COUNT> flags{};

  constexpr bool is_selected(HashAlgorithm algorithm) const noexcept {
    return flags[static_cast<std::size_t>(algorithm)];
  }

  constexpr HashOptions& select(HashAlgorithm algorithm, bool on = true) noexcept {
    flags[static_cast<std::size_t>(algorithm)] = on;
    return *this;
  }

  static HashOptions all() noexcept {
    HashOptions options;
    options.flags.fill(true);
    return options;
  }

  // The rows on by default.
  static HashOptions defaults() noexcept;

  bool operator==(const HashOptions&) const = default;
};

// One computed digest: the display name and the lower-case hexadecimal digest text.
struct HashResult {
  std::string type;
  std::string hash;

  bool operator==(const HashResult&) const = default;
};

}  // namespace tarnvell::hasher
