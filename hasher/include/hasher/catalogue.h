// The algorithm catalogue: the nineteen algorithms, their keys, display names, digest sizes, cost
// weights and the names checksum lists give them, and the two records exchanged with the user
// interface (HashOptions, HashResult).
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
};

inline constexpr std::size_t ALGORITHM_COUNT = 19;

// Up to three spellings of one name, in lower case; the unused places are empty.
using Spellings = std::array<std::string_view, 3>;

// Where the digest published for a download is looked for: beside the file ("x.iso.sha256") and
// in its folder's list (SHA256SUMS), in the folder's list only, or nowhere by its name.
enum class PublishedAs : std::uint8_t { nowhere, folder_list, beside_and_folder_list };

// How checksum lists and the tools that write them name an algorithm.
struct ListNaming {
  std::string_view list_name;  // "SHA256SUMS": the name a list of its digests is given
  std::string_view bsd_tag;    // "SHA256" in BSD lines; empty when no common tool reads one
  Spellings tags;              // every tag a BSD line may name it by, compared ignoring case
  Spellings spellings;         // "sha256" in SHA256SUMS, x.sha256 and x.sha256sum
  bool sfv;                    // the SFV format holds it, and an x.sfv list is of its digests
  PublishedAs published;       // the first of `spellings` names the file beside a download
};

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
  ListNaming lists;
};

// The nineteen rows in result order (SHA-224 first, XXH3-64 last).
std::span<const AlgorithmInfo> catalogue() noexcept;

// An algorithm checksum lists name that has no row: recognised by its name, so that a list of its
// digests is never read as another algorithm's, but not computed. A name a row takes resolves to
// the row first: a row that lands makes its line here dead, to be struck.
struct UncomputedAlgorithm {
  // As the tools that write it spell it ("XXH64", "SM3"), compared ignoring case, in tags and in
  // list names alike. A name ending in '-' is a family whose members add their length in bits
  // ("BLAKE2b-" for BLAKE2b-256), a multiple of 8 up to four times `hex_digits`.
  std::string_view name;
  std::size_t hex_digits;  // the digest's length; 0 when it has any (an extendable output)
  // The row of the family's longest member, when its tag and list names stand for any member and
  // the digest's length says which (b2sum -l 256 writes B2SUMS of BLAKE2b-256 digests).
  std::optional<HashAlgorithm> longest;
};

std::span<const UncomputedAlgorithm> uncomputed_algorithms() noexcept;

// The nineteen algorithms by rank (SHA-256 first).
std::span<const HashAlgorithm> algorithms_by_rank() noexcept;

const AlgorithmInfo& algorithm_info(HashAlgorithm algorithm) noexcept;

std::optional<HashAlgorithm> algorithm_from_key(std::string_view key) noexcept;

// The selection: one flag per algorithm, indexed in declaration order. Absent means false.
struct HashOptions {
  std::array<bool, ALGORITHM_COUNT> flags{};

  bool is_selected(HashAlgorithm algorithm) const noexcept {
    return flags[static_cast<std::size_t>(algorithm)];
  }

  HashOptions& select(HashAlgorithm algorithm, bool on = true) noexcept {
    flags[static_cast<std::size_t>(algorithm)] = on;
    return *this;
  }

  static HashOptions all() noexcept {
    HashOptions options;
    options.flags.fill(true);
    return options;
  }

  bool operator==(const HashOptions&) const = default;
};

// One computed digest: the display name and the lower-case hexadecimal digest text.
struct HashResult {
  std::string type;
  std::string hash;

  bool operator==(const HashResult&) const = default;
};

}  // namespace tarnvell::hasher
