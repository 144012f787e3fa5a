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

constexpr auto NOWHERE = PublishedAs::nowhere;
constexpr auto FOLDER_LIST = PublishedAs::folder_list;
constexpr auto BESIDE = PublishedAs::beside_and_folder_list;
constexpr bool SFV = true;

constexpr ListNaming lists(std::string_view list_name, std::string_view bsd_tag = {},
                           Spellings tags = {}, Spellings spellings = {},
                           PublishedAs published = NOWHERE, bool sfv = false) {
  return {list_name, bsd_tag, tags, spellings, sfv, published};
}

// Result order. Each row names the code that computes it, chosen by measured single-core speed on
// the target machines: an OpenSSL EVP name, a libgcrypt id, or a factory of our own for BLAKE3,
// xxHash, ISA-L, crcutil and the in-house checksums. Last, where the algorithm runs when it is
// selected alone in a large file: the checksums and XXH3 hash faster than a file is read, so they
// stay on the reading thread.
//
// Before the lists' names comes the rank, which puts first what release pages publish most. The
// list names are those of coreutils, b2sum, b3sum and rhash; the tags those of `--tag`, rhash
// --bsd, openssl dgst and xxhsum. BLAKE3, the CRCs but CRC32 and XXH3 have no tag a common tool
// reads back from us: XXH3's "XXH3" is read, as xxhsum writes it, but not written.
constexpr std::array<CatalogueRow, ALGORITHM_COUNT> ROWS{{
    {{sha224, "sha224", "SHA-224", 28, 56, 3, 9,
      lists("SHA224SUMS", "SHA224", {"sha224", "sha2-224"}, {"sha224"})},
     openssl("SHA2-224"),
     PIPELINED},
    {{sha256, "sha256", "SHA-256", 32, 64, 3, 0,
      lists("SHA256SUMS", "SHA256", {"sha256", "sha2-256"}, {"sha256"}, BESIDE)},
     openssl("SHA2-256"),
     PIPELINED},
    {{sha384, "sha384", "SHA-384", 48, 96, 2, 10,
      lists("SHA384SUMS", "SHA384", {"sha384", "sha2-384"}, {"sha384"})},
     openssl("SHA2-384"),
     PIPELINED},
    {{sha512, "sha512", "SHA-512", 64, 128, 2, 1,
      lists("SHA512SUMS", "SHA512", {"sha512", "sha2-512"}, {"sha512"}, BESIDE)},
     openssl("SHA2-512"),
     PIPELINED},
    {{sha3256, "sha3256", "SHA3-256", 32, 64, 4, 6,
      lists("SHA3-256SUMS", "SHA3-256", {"sha3-256"}, {"sha3-256", "sha3_256"})},
     openssl("SHA3-256"),
     PIPELINED},
    {{sha3512, "sha3512", "SHA3-512", 64, 128, 6, 7,
      lists("SHA3-512SUMS", "SHA3-512", {"sha3-512"}, {"sha3-512", "sha3_512"})},
     openssl("SHA3-512"),
     PIPELINED},
    {{blake2b512, "blake2b512", "BLAKE2b-512", 64, 128, 1, 5,
      lists("B2SUMS", "BLAKE2b", {"blake2b", "blake2b-512"}, {"b2", "blake2b", "blake2"},
            FOLDER_LIST)},
     openssl("BLAKE2B-512"),
     PIPELINED},
    {{blake2s256, "blake2s256", "BLAKE2s-256", 32, 64, 2, 8,
      lists("BLAKE2S256SUMS", "BLAKE2s", {"blake2s", "blake2s-256"}, {"blake2s"})},
     openssl("BLAKE2S-256"),
     PIPELINED},
    {{blake3, "blake3", "BLAKE3", 32, 64, 1, 4,
      lists("B3SUMS", "", {"blake3"}, {"b3", "blake3"}, BESIDE)},
     own(detail::make_blake3_digest),
     BLAKE3_TREE},
    // libgcrypt's MD4 keeps OpenSSL's legacy provider out of the process.
    {{md4, "md4", "MD4", 16, 32, 1, 12, lists("MD4SUMS", "MD4", {"md4"}, {"md4"})},
     gcrypt(GCRY_MD_MD4),
     PIPELINED},
    {{md5, "md5", "MD5", 16, 32, 2, 3, lists("MD5SUMS", "MD5", {"md5"}, {"md5"}, BESIDE)},
     openssl("MD5"),
     PIPELINED},
    {{sha1, "sha1", "SHA-1", 20, 40, 2, 2,
      lists("SHA1SUMS", "SHA1", {"sha1", "sha-1"}, {"sha1"}, BESIDE)},
     openssl("SHA1"),
     PIPELINED},
    {{ripemd160, "ripemd160", "RIPEMD-160", 20, 40, 5, 11,
      lists("RMD160SUMS", "RMD160", {"rmd160", "ripemd160", "ripemd-160"},
            {"rmd160", "ripemd160"})},
     gcrypt(GCRY_MD_RMD160),
     PIPELINED},
    {{crc1, "crc1", "CRC1", 1, 2, 1, 18, lists("CRC1SUMS")},
     own(detail::make_byte_sum_digest),
     TASK_THREAD},
    {{crc8, "crc8", "CRC8", 1, 2, 1, 17, lists("CRC8SUMS")},
     own(detail::make_crc8_digest),
     TASK_THREAD},
    {{crc16, "crc16", "CRC16", 2, 4, 1, 16, lists("CRC16SUMS")},
     own(detail::make_crc16_digest),
     PIPELINED},
    {{crc24, "crc24", "CRC24", 3, 6, 1, 15, lists("CRC24SUMS")},
     gcrypt(GCRY_MD_CRC24_RFC2440),
     TASK_THREAD},
    {{crc32, "crc32", "CRC32", 4, 8, 1, 13,
      lists("CRC32SUMS", "CRC32", {"crc32"}, {"crc32"}, NOWHERE, SFV)},
     own(detail::make_crc32_digest),
     TASK_THREAD},
    {{xxh364, "xxh364", "XXH3-64", 8, 16, 1, 14, lists("XXH364SUMS", "", {"xxh3"}, {"xxh3"})},
     own(detail::make_xxh3_digest),
     TASK_THREAD},
}};

// The algorithms lists name that no row computes, as xxhsum, coreutils' cksum and b2sum, rhash
// and openssl dgst write them.
constexpr std::array UNCOMPUTED{
    UncomputedAlgorithm{"XXH32", 8, {}},         UncomputedAlgorithm{"XXH64", 16, {}},
    UncomputedAlgorithm{"XXH128", 32, {}},       UncomputedAlgorithm{"XXH3-128", 32, {}},
    UncomputedAlgorithm{"SM3", 64, {}},          UncomputedAlgorithm{"BLAKE2b-", 128, blake2b512},
    UncomputedAlgorithm{"BLAKE2s-", 64, {}},     UncomputedAlgorithm{"CRC32C", 8, {}},
    UncomputedAlgorithm{"CRC64", 16, {}},        UncomputedAlgorithm{"SHA3-224", 56, {}},
    UncomputedAlgorithm{"SHA3_224", 56, {}},     UncomputedAlgorithm{"SHA3-384", 96, {}},
    UncomputedAlgorithm{"SHA3_384", 96, {}},     UncomputedAlgorithm{"SHA512-224", 56, {}},
    UncomputedAlgorithm{"SHA512-256", 64, {}},   UncomputedAlgorithm{"SHA2-512/224", 56, {}},
    UncomputedAlgorithm{"SHA2-512/256", 64, {}}, UncomputedAlgorithm{"SHAKE128", 0, {}},
    UncomputedAlgorithm{"SHAKE-128", 0, {}},     UncomputedAlgorithm{"SHAKE256", 0, {}},
    UncomputedAlgorithm{"SHAKE-256", 0, {}},     UncomputedAlgorithm{"MD2", 32, {}},
    UncomputedAlgorithm{"MDC2", 32, {}},         UncomputedAlgorithm{"MD5-SHA1", 72, {}},
    UncomputedAlgorithm{"TIGER", 48, {}},        UncomputedAlgorithm{"TTH", 48, {}},
    UncomputedAlgorithm{"BTIH", 40, {}},         UncomputedAlgorithm{"ED2K", 32, {}},
    UncomputedAlgorithm{"AICH", 40, {}},         UncomputedAlgorithm{"WHIRLPOOL", 128, {}},
    UncomputedAlgorithm{"GOST", 64, {}},         UncomputedAlgorithm{"GOST-CRYPTOPRO", 64, {}},
    UncomputedAlgorithm{"GOST94", 64, {}},       UncomputedAlgorithm{"GOST94-CRYPTOPRO", 64, {}},
    UncomputedAlgorithm{"GOST12-256", 64, {}},   UncomputedAlgorithm{"GOST12-512", 128, {}},
    UncomputedAlgorithm{"HAS-160", 40, {}},      UncomputedAlgorithm{"EDON-R256", 64, {}},
    UncomputedAlgorithm{"EDON-R512", 128, {}},   UncomputedAlgorithm{"SNEFRU-128", 32, {}},
    UncomputedAlgorithm{"SNEFRU-256", 64, {}},
};

// A digest is two digits a byte, and a family has a longest member to count its lengths up to.
constexpr bool uncomputed_are_consistent() {
  for (const UncomputedAlgorithm& row : UNCOMPUTED) {
    if (row.name.empty() || row.hex_digits % 2 != 0 ||
        (row.name.ends_with('-') && row.hex_digits == 0) ||
        (row.longest && !row.name.ends_with('-'))) {
      return false;
    }
  }
  return true;
}

static_assert(uncomputed_are_consistent());

constexpr bool is_lower_case(std::string_view text) {
  for (const char c : text) {
    if (c >= 'A' && c <= 'Z') {
      return false;
    }
  }
  return true;
}

constexpr bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    if (x != b[i]) {
      return false;
    }
  }
  return true;
}

// Lower case, without a gap before a spelling, and no spelling shared with another row: a list
// name or a tag must settle one algorithm.
template <class Pick>
constexpr bool spellings_are_sound(Pick pick) {
  for (const CatalogueRow& row : ROWS) {
    bool ended = false;
    for (const std::string_view& spelling : pick(row.info.lists)) {
      if (spelling.empty()) {
        ended = true;
        continue;
      }
      if (ended || !is_lower_case(spelling)) {
        return false;
      }
      int holders = 0;
      for (const CatalogueRow& other : ROWS) {
        for (const std::string_view& theirs : pick(other.info.lists)) {
          holders += !theirs.empty() && theirs == spelling ? 1 : 0;
        }
      }
      if (holders != 1) {
        return false;
      }
    }
  }
  return true;
}

// A row's tag is one its readers know, and a file beside a download is named by a spelling.
constexpr bool naming_is_consistent(const ListNaming& lists) {
  bool tag_is_read = lists.bsd_tag.empty();
  for (const std::string_view& tag : lists.tags) {
    tag_is_read = tag_is_read || (!tag.empty() && equal_ignoring_case(lists.bsd_tag, tag));
  }
  return !lists.list_name.empty() && tag_is_read &&
         (lists.published == NOWHERE || !lists.spellings[0].empty());
}

// A new algorithm needs its enumerator and exactly one row; its text is two digits per byte; the
// ranks are each taken once; the SFV format holds exactly one algorithm.
constexpr bool rows_are_consistent() {
  std::array<int, ALGORITHM_COUNT> seen{};
  std::array<int, ALGORITHM_COUNT> ranks{};
  int sfv = 0;
  for (const CatalogueRow& row : ROWS) {
    ++seen[static_cast<std::size_t>(row.info.algorithm)];
    if (row.info.rank >= ALGORITHM_COUNT) {
      return false;
    }
    ++ranks[row.info.rank];
    sfv += row.info.lists.sfv ? 1 : 0;
    // The tree mode computes BLAKE3 itself, from the library's compression functions.
    if (row.info.hex_digits != 2 * row.info.digest_bytes || row.info.digest_bytes > 64 ||
        row.info.weight == 0 || (row.lone == BLAKE3_TREE) != (row.info.algorithm == blake3) ||
        !naming_is_consistent(row.info.lists)) {
      return false;
    }
  }
  for (std::size_t i = 0; i < ALGORITHM_COUNT; ++i) {
    if (seen[i] != 1 || ranks[i] != 1) {
      return false;
    }
  }
  return sfv == 1 && spellings_are_sound([](const ListNaming& lists) -> const Spellings& {
           return lists.tags;
         }) &&
         spellings_are_sound(
             [](const ListNaming& lists) -> const Spellings& { return lists.spellings; });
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

constexpr std::array<HashAlgorithm, ALGORITHM_COUNT> by_rank() {
  std::array<HashAlgorithm, ALGORITHM_COUNT> out{};
  for (const CatalogueRow& row : ROWS) {
    out[row.info.rank] = row.info.algorithm;
  }
  return out;
}

constexpr std::array<HashAlgorithm, ALGORITHM_COUNT> BY_RANK = by_rank();

}  // namespace

std::span<const AlgorithmInfo> catalogue() noexcept { return INFOS; }

std::span<const HashAlgorithm> algorithms_by_rank() noexcept { return BY_RANK; }

std::span<const UncomputedAlgorithm> uncomputed_algorithms() noexcept { return UNCOMPUTED; }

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
