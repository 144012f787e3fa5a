// The algorithm catalogue: the nineteen algorithms, their keys, display names, digest sizes and
// cost weights, and the two records exchanged with the user interface (HashOptions, HashResult).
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

struct AlgorithmInfo {
  HashAlgorithm algorithm;
  std::string_view key;           // "sha256": the HashOptions key
  std::string_view display_name;  // "SHA-256": the HashResult type
  std::size_t digest_bytes;       // 32 for SHA-256, 1 for CRC8, 3 for CRC24
  std::size_t hex_digits;         // length of the digest text
  unsigned weight;                // relative cost per byte, used to split work over threads
};

// The nineteen rows in result order (SHA-224 first, XXH3-64 last).
std::span<const AlgorithmInfo> catalogue() noexcept;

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
