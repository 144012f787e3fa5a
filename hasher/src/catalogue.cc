#include "hasher/catalogue.h"

#include <gcrypt.h>

#include <array>

#include "digest_impl.h"
#include "hasher/digest.h"
#include "mode.h"

namespace tarnvell::hasher {
namespace {

struct CatalogueRow {
  AlgorithmInfo info;
  detail::DigestSource source;
  detail::LoneRun lone;
};

using detail::gcrypt;
using detail::openssl;
using detail::own;
using enum HashAlgorithm;

constexpr auto PIPELINED = detail::LoneRun::pipelined;
constexpr auto TASK_THREAD = detail::LoneRun::task_thread;
constexpr auto BLAKE3_TREE = detail::LoneRun::blake3_tree;

// Result order. Each row names the code that computes it, chosen by measured single-core speed on
// the target machines: an OpenSSL EVP name, a libgcrypt id, or a factory of our own for BLAKE3,
// xxHash, ISA-L, crcutil and the in-house checksums. Last, where the algorithm runs when it is
// selected alone in a large file: the checksums and XXH3 hash faster than a file is read, so they
// stay on the reading thread.
constexpr std::array<CatalogueRow, ALGORITHM_COUNT> ROWS{{
    {{sha224, "sha224", "SHA-224", 28, 56, 3}, openssl("SHA2-224"), PIPELINED},
    {{sha256, "sha256", "SHA-256", 32, 64, 3}, openssl("SHA2-256"), PIPELINED},
    {{sha384, "sha384", "SHA-384", 48, 96, 2}, openssl("SHA2-384"), PIPELINED},
    {{sha512, "sha512", "SHA-512", 64, 128, 2}, openssl("SHA2-512"), PIPELINED},
    {{sha3256, "sha3256", "SHA3-256", 32, 64, 4}, openssl("SHA3-256"), PIPELINED},
    {{sha3512, "sha3512", "SHA3-512", 64, 128, 6}, openssl("SHA3-512"), PIPELINED},
    {{blake2b512, "blake2b512", "BLAKE2b-512", 64, 128, 1}, openssl("BLAKE2B-512"), PIPELINED},
    {{blake2s256, "blake2s256", "BLAKE2s-256", 32, 64, 2}, openssl("BLAKE2S-256"), PIPELINED},
    {{blake3, "blake3", "BLAKE3", 32, 64, 1}, own(detail::make_blake3_digest), BLAKE3_TREE},
    // libgcrypt's MD4 keeps OpenSSL's legacy provider out of the process.
    {{md4, "md4", "MD4", 16, 32, 1}, gcrypt(GCRY_MD_MD4), PIPELINED},
    {{md5, "md5", "MD5", 16, 32, 2}, openssl("MD5"), PIPELINED},
    {{sha1, "sha1", "SHA-1", 20, 40, 2}, openssl("SHA1"), PIPELINED},
    {{ripemd160, "ripemd160", "RIPEMD-160", 20, 40, 5}, gcrypt(GCRY_MD_RMD160), PIPELINED},
    {{crc1, "crc1", "CRC1", 1, 2, 1}, own(detail::make_byte_sum_digest), TASK_THREAD},
    {{crc8, "crc8", "CRC8", 1, 2, 1}, own(detail::make_crc8_digest), TASK_THREAD},
    {{crc16, "crc16", "CRC16", 2, 4, 1}, own(detail::make_crc16_digest), PIPELINED},
    {{crc24, "crc24", "CRC24", 3, 6, 1}, gcrypt(GCRY_MD_CRC24_RFC2440), TASK_THREAD},
    {{crc32, "crc32", "CRC32", 4, 8, 1}, own(detail::make_crc32_digest), TASK_THREAD},
    {{xxh364, "xxh364", "XXH3-64", 8, 16, 1}, own(detail::make_xxh3_digest), TASK_THREAD},
}};

// A new algorithm needs its enumerator and exactly one row; its text is two digits per byte.
constexpr bool rows_are_consistent() {
  std::array<int, ALGORITHM_COUNT> seen{};
  for (const CatalogueRow& row : ROWS) {
    ++seen[static_cast<std::size_t>(row.info.algorithm)];
    // The tree mode computes BLAKE3 itself, from the library's compression functions.
    if (row.info.hex_digits != 2 * row.info.digest_bytes || row.info.digest_bytes > 64 ||
        row.info.weight == 0 || (row.lone == BLAKE3_TREE) != (row.info.algorithm == blake3)) {
      return false;
    }
  }
  for (int count : seen) {
    if (count != 1) {
      return false;
    }
  }
  return true;
}

static_assert(rows_are_consistent());

constexpr std::array<AlgorithmInfo, ALGORITHM_COUNT> infos() {
  std::array<AlgorithmInfo, ALGORITHM_COUNT> out{};
  for (std::size_t i = 0; i < ALGORITHM_COUNT; ++i) {
    out[i] = ROWS[i].info;
  }
  return out;
}

constexpr std::array<AlgorithmInfo, ALGORITHM_COUNT> INFOS = infos();

// Position in result order, indexed by declaration order.
constexpr std::array<std::size_t, ALGORITHM_COUNT> positions() {
  std::array<std::size_t, ALGORITHM_COUNT> out{};
  for (std::size_t i = 0; i < ALGORITHM_COUNT; ++i) {
    out[static_cast<std::size_t>(ROWS[i].info.algorithm)] = i;
  }
  return out;
}

constexpr std::array<std::size_t, ALGORITHM_COUNT> POSITIONS = positions();

}  // namespace

std::span<const AlgorithmInfo> catalogue() noexcept { return INFOS; }

const AlgorithmInfo& algorithm_info(HashAlgorithm algorithm) noexcept {
  return INFOS[POSITIONS[static_cast<std::size_t>(algorithm)]];
}

std::optional<HashAlgorithm> algorithm_from_key(std::string_view key) noexcept {
  for (const auto& info : INFOS) {
    if (info.key == key) {
      return info.algorithm;
    }
  }
  return std::nullopt;
}

namespace detail {

Result<std::unique_ptr<DigestImpl>> create_impl(HashAlgorithm algorithm) {
  const CatalogueRow& row = ROWS[POSITIONS[static_cast<std::size_t>(algorithm)]];
  return row.source.create(algorithm);
}

LoneRun lone_run(HashAlgorithm algorithm) noexcept {
  return ROWS[POSITIONS[static_cast<std::size_t>(algorithm)]].lone;
}

}  // namespace detail
}  // namespace tarnvell::hasher
