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
using enum AlgorithmGroup;

constexpr auto PIPELINED = detail::LoneRun::pipelined;
constexpr auto TASK_THREAD = detail::LoneRun::task_thread;
constexpr auto BLAKE3_TREE = detail::LoneRun::blake3_tree;

constexpr auto NOWHERE = PublishedAs::nowhere;
constexpr auto FOLDER_LIST = PublishedAs::folder_list;
constexpr auto BESIDE = PublishedAs::beside_and_folder_list;
constexpr bool SFV = true;
constexpr bool ON = true;
constexpr bool OFF = false;

constexpr ListNaming lists(std::string_view list_name, std::string_view bsd_tag = {},
                           Spellings tags = {}, Spellings spellings = {},
                           PublishedAs published = NOWHERE, bool sfv = false) {
  return {list_name, bsd_tag, tags, spellings, sfv, published, std::nullopt, true, {}};
}

// Lists whose readers take each name as it stands: a name with a line feed cannot be listed.
constexpr ListNaming unescaped(ListNaming naming) {
  naming.escapes = false;
  return naming;
}

// A member of the family whose tags and list names `head` holds.
constexpr ListNaming member_of(HashAlgorithm head, ListNaming naming) {
  naming.family = head;
  return naming;
}

// Lists of decimal lines, as cksum and sum write them; their names stand unescaped.
constexpr ListNaming decimal(DecimalLine line, ListNaming naming) {
  naming.decimal = line;
  return unescaped(naming);
}

// Result order, by group: the pages list each group's rows in this order. Each row names the code
// that computes it, chosen by measured single-core speed on the target machines: an OpenSSL EVP
// name, a libgcrypt id, or a factory of our own for BLAKE3, BLAKE2b of the shorter lengths,
// xxHash, ISA-L, crcutil and the in-house checksums. Last, where the algorithm runs when it is
// selected alone in a large file: the checksums, XXH and the CRCs of ISA-L hash faster than a file
// is read, so they stay on the reading thread.
//
// Before the group comes the rank, which puts first what release pages publish most. The list
// names are those of coreutils, b2sum, b3sum, xxhsum and rhash; the tags those of `--tag`, rhash
// --bsd, openssl dgst, shasum and xxhsum. BLAKE3, the CRCs but CRC32 and CRC32C, and XXH3 have no
// tag a common tool reads back from us: XXH3's "XXH3" is read, as xxhsum writes it, but not
// written. The "other" group holds what the usual list writers write besides: offered for lists,
// off by default.
constexpr std::array<CatalogueRow, ALGORITHM_COUNT> ROWS{{
    {{sha224, "sha224", "SHA-224", 28, 56, 3, 9, sha2, ON,
      lists("SHA224SUMS", "SHA224", {"sha224", "sha2-224"}, {"sha224"})},
     openssl("SHA2-224"),
     PIPELINED},
    {{sha256, "sha256", "SHA-256", 32, 64, 3, 0, sha2, ON,
      lists("SHA256SUMS", "SHA256", {"sha256", "sha2-256"}, {"sha256"}, BESIDE)},
     openssl("SHA2-256"),
     PIPELINED},
    {{sha384, "sha384", "SHA-384", 48, 96, 2, 10, sha2, ON,
      lists("SHA384SUMS", "SHA384", {"sha384", "sha2-384"}, {"sha384"})},
     openssl("SHA2-384"),
     PIPELINED},
    {{sha512, "sha512", "SHA-512", 64, 128, 2, 1, sha2, ON,
      lists("SHA512SUMS", "SHA512", {"sha512", "sha2-512"}, {"sha512"}, BESIDE)},
     openssl("SHA2-512"),
     PIPELINED},
    {{sha3256, "sha3256", "SHA3-256", 32, 64, 4, 6, sha3, OFF,
      lists("SHA3-256SUMS", "SHA3-256", {"sha3-256"}, {"sha3-256", "sha3_256"})},
     openssl("SHA3-256"),
     PIPELINED},
    {{sha3512, "sha3512", "SHA3-512", 64, 128, 6, 7, sha3, OFF,
      lists("SHA3-512SUMS", "SHA3-512", {"sha3-512"}, {"sha3-512", "sha3_512"})},
     openssl("SHA3-512"),
     PIPELINED},
    {{blake2b512, "blake2b512", "BLAKE2b-512", 64, 128, 1, 5, blake, ON,
      lists("B2SUMS", "BLAKE2b", {"blake2b", "blake2b-512"}, {"b2", "blake2b", "blake2"},
            FOLDER_LIST)},
     openssl("BLAKE2B-512"),
     PIPELINED},
    {{blake2s256, "blake2s256", "BLAKE2s-256", 32, 64, 2, 8, blake, ON,
      lists("BLAKE2S256SUMS", "BLAKE2s", {"blake2s", "blake2s-256"}, {"blake2s"})},
     openssl("BLAKE2S-256"),
     PIPELINED},
    {{blake3, "blake3", "BLAKE3", 32, 64, 1, 4, blake, ON,
      lists("B3SUMS", "", {"blake3"}, {"b3", "blake3"}, BESIDE)},
     own(detail::make_blake3_digest),
     BLAKE3_TREE},
    // libgcrypt's MD4 keeps OpenSSL's legacy provider out of the process.
    {{md4, "md4", "MD4", 16, 32, 1, 12, legacy, ON, lists("MD4SUMS", "MD4", {"md4"}, {"md4"})},
     gcrypt(GCRY_MD_MD4),
     PIPELINED},
    {{md5, "md5", "MD5", 16, 32, 2, 3, legacy, ON,
      lists("MD5SUMS", "MD5", {"md5"}, {"md5"}, BESIDE)},
     openssl("MD5"),
     PIPELINED},
    {{sha1, "sha1", "SHA-1", 20, 40, 2, 2, legacy, ON,
      lists("SHA1SUMS", "SHA1", {"sha1", "sha-1"}, {"sha1"}, BESIDE)},
     openssl("SHA1"),
     PIPELINED},
    {{ripemd160, "ripemd160", "RIPEMD-160", 20, 40, 5, 11, legacy, ON,
      lists("RMD160SUMS", "RMD160", {"rmd160", "ripemd160", "ripemd-160"},
            {"rmd160", "ripemd160"})},
     gcrypt(GCRY_MD_RMD160),
     PIPELINED},
    {{crc1, "crc1", "CRC1", 1, 2, 1, 18, crc, OFF, lists("CRC1SUMS")},
     own(detail::make_byte_sum_digest),
     TASK_THREAD},
    {{crc8, "crc8", "CRC8", 1, 2, 1, 17, crc, OFF, lists("CRC8SUMS")},
     own(detail::make_crc8_digest),
     TASK_THREAD},
    {{crc16, "crc16", "CRC16", 2, 4, 1, 16, crc, OFF, lists("CRC16SUMS")},
     own(detail::make_crc16_digest),
     PIPELINED},
    {{crc24, "crc24", "CRC24", 3, 6, 1, 15, crc, OFF, lists("CRC24SUMS")},
     gcrypt(GCRY_MD_CRC24_RFC2440),
     TASK_THREAD},
    {{crc32, "crc32", "CRC32", 4, 8, 1, 13, crc, ON,
      lists("CRC32SUMS", "CRC32", {"crc32"}, {"crc32"}, NOWHERE, SFV)},
     own(detail::make_crc32_digest),
     TASK_THREAD},
    {{xxh364, "xxh364", "XXH3-64", 8, 16, 1, 14, fast, OFF,
      lists("XXH364SUMS", "", {"xxh3"}, {"xxh3"})},
     own(detail::make_xxh3_digest),
     TASK_THREAD},
    {{sha3224, "sha3224", "SHA3-224", 28, 56, 3, 23, other, OFF,
      lists("SHA3-224SUMS", "SHA3-224", {"sha3-224"}, {"sha3-224", "sha3_224"})},
     openssl("SHA3-224"),
     PIPELINED},
    {{sha3384, "sha3384", "SHA3-384", 48, 96, 5, 22, other, OFF,
      lists("SHA3-384SUMS", "SHA3-384", {"sha3-384"}, {"sha3-384", "sha3_384"})},
     openssl("SHA3-384"),
     PIPELINED},
    // shasum --tag writes "SHA512/224", openssl dgst "SHA2-512/224" (and "SHA512-224" before 3.0).
    {{sha512224, "sha512224", "SHA-512/224", 28, 56, 2, 28, other, OFF,
      lists("SHA512-224SUMS", "SHA512/224", {"sha512/224", "sha2-512/224", "sha512-224"},
            {"sha512-224", "sha512_224"})},
     openssl("SHA2-512/224"),
     PIPELINED},
    {{sha512256, "sha512256", "SHA-512/256", 32, 64, 2, 24, other, OFF,
      lists("SHA512-256SUMS", "SHA512/256", {"sha512/256", "sha2-512/256", "sha512-256"},
            {"sha512-256", "sha512_256"})},
     openssl("SHA2-512/256"),
     PIPELINED},
    // The lengths with identifiers of their own besides 512 bits; b2sum -l writes others too,
    // which lists name as the family's members Tarnvell does not compute. OpenSSL 3.0 has no
    // shorter BLAKE2b and libgcrypt's is slower than b2sum here: our own compression runs them.
    {{blake2b160, "blake2b160", "BLAKE2b-160", 20, 40, 1, 30, other, OFF,
      member_of(blake2b512, lists("B2SUMS", "BLAKE2b-160", {"blake2b-160"}))},
     own(detail::make_blake2b_digest<20>),
     PIPELINED},
    {{blake2b256, "blake2b256", "BLAKE2b-256", 32, 64, 1, 21, other, OFF,
      member_of(blake2b512, lists("B2SUMS", "BLAKE2b-256", {"blake2b-256"}))},
     own(detail::make_blake2b_digest<32>),
     PIPELINED},
    {{blake2b384, "blake2b384", "BLAKE2b-384", 48, 96, 1, 29, other, OFF,
      member_of(blake2b512, lists("B2SUMS", "BLAKE2b-384", {"blake2b-384"}))},
     own(detail::make_blake2b_digest<48>),
     PIPELINED},
    {{sm3, "sm3", "SM3", 32, 64, 4, 25, other, OFF, lists("SM3SUMS", "SM3", {"sm3"}, {"sm3"})},
     gcrypt(GCRY_MD_SM3),
     PIPELINED},
    // xxhsum reads names as they stand, and tells XXH32, XXH64 and XXH128 apart by length.
    {{xxh32, "xxh32", "XXH32", 4, 8, 1, 27, other, OFF,
      unescaped(lists("XXH32SUMS", "XXH32", {"xxh32"}, {"xxh32"}))},
     own(detail::make_xxh32_digest),
     TASK_THREAD},
    {{xxh64, "xxh64", "XXH64", 8, 16, 1, 19, other, OFF,
      unescaped(lists("XXH64SUMS", "XXH64", {"xxh64"}, {"xxh64"}))},
     own(detail::make_xxh64_digest),
     TASK_THREAD},
    {{xxh128, "xxh128", "XXH128", 16, 32, 1, 20, other, OFF,
      unescaped(lists("XXH128SUMS", "XXH128", {"xxh128", "xxh3-128"}, {"xxh128"}))},
     own(detail::make_xxh128_digest),
     TASK_THREAD},
    {{crc32c, "crc32c", "CRC32C", 4, 8, 1, 26, other, OFF,
      lists("CRC32CSUMS", "CRC32C", {"crc32c"}, {"crc32c"})},
     own(detail::make_crc32c_digest),
     TASK_THREAD},
    // cksum's CRC with the size in bytes; sum's two checksums with the size in 1 KiB blocks
    // (`sum`, `cksum -a bsd`) and in 512-byte blocks (`sum -s`, `cksum -a sysv`).
    {{cksum, "cksum", "CRC (cksum)", 4, 8, 1, 31, other, OFF,
      decimal({1, 0, 0}, lists("CKSUMS", "", {}, {"ck"}))},
     own(detail::make_cksum_digest),
     TASK_THREAD},
    {{bsd_sum, "bsdsum", "BSD sum", 2, 4, 2, 32, other, OFF,
      decimal({1024, 5, 5}, lists("BSDSUMS", "", {}, {"bsd"}))},
     own(detail::make_bsd_sum_digest),
     PIPELINED},
    {{sysv_sum, "sysvsum", "SysV sum", 2, 4, 1, 33, other, OFF,
      decimal({512, 0, 0}, lists("SYSVSUMS", "", {}, {"sysv"}))},
     own(detail::make_sysv_sum_digest),
     TASK_THREAD},
}};

// The algorithms lists name that no row computes, as xxhsum, coreutils' cksum and b2sum, rhash
// and openssl dgst write them.
constexpr std::array UNCOMPUTED{
    UncomputedAlgorithm{"BLAKE2b-", 128, blake2b512},
    UncomputedAlgorithm{"BLAKE2s-", 64, {}},
    UncomputedAlgorithm{"CRC64", 16, {}},
    UncomputedAlgorithm{"SHAKE128", 0, {}},
    UncomputedAlgorithm{"SHAKE-128", 0, {}},
    UncomputedAlgorithm{"SHAKE256", 0, {}},
    UncomputedAlgorithm{"SHAKE-256", 0, {}},
    UncomputedAlgorithm{"MD2", 32, {}},
    UncomputedAlgorithm{"MDC2", 32, {}},
    UncomputedAlgorithm{"MD5-SHA1", 72, {}},
    UncomputedAlgorithm{"TIGER", 48, {}},
    UncomputedAlgorithm{"TTH", 48, {}},
    UncomputedAlgorithm{"BTIH", 40, {}},
    UncomputedAlgorithm{"ED2K", 32, {}},
    UncomputedAlgorithm{"AICH", 40, {}},
    UncomputedAlgorithm{"WHIRLPOOL", 128, {}},
    UncomputedAlgorithm{"GOST", 64, {}},
    UncomputedAlgorithm{"GOST-CRYPTOPRO", 64, {}},
    UncomputedAlgorithm{"GOST94", 64, {}},
    UncomputedAlgorithm{"GOST94-CRYPTOPRO", 64, {}},
    UncomputedAlgorithm{"GOST12-256", 64, {}},
    UncomputedAlgorithm{"GOST12-512", 128, {}},
    UncomputedAlgorithm{"HAS-160", 40, {}},
    UncomputedAlgorithm{"EDON-R256", 64, {}},
    UncomputedAlgorithm{"EDON-R512", 128, {}},
    UncomputedAlgorithm{"SNEFRU-128", 32, {}},
    UncomputedAlgorithm{"SNEFRU-256", 64, {}},
};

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

constexpr bool holds(const Spellings& spellings, std::string_view name) {
  for (std::size_t i = 0; i < spellings.size(); ++i) {
    if (!spellings[i].empty() && equal_ignoring_case(name, spellings[i])) {
      return true;
    }
  }
  return false;
}

// A digest is two digits a byte, a family has a longest member to count its lengths up to, and no
// name is one a row takes: that row resolves it, and the line here is dead.
constexpr bool uncomputed_are_consistent() {
  for (const UncomputedAlgorithm& uncomputed : UNCOMPUTED) {
    const std::string_view name = uncomputed.name;
    if (name.empty() || uncomputed.hex_digits % 2 != 0 ||
        (name.ends_with('-') && uncomputed.hex_digits == 0) ||
        (uncomputed.longest && !name.ends_with('-'))) {
      return false;
    }
    for (const CatalogueRow& row : ROWS) {
      if (holds(row.info.lists.tags, name) || holds(row.info.lists.spellings, name)) {
        return false;
      }
    }
  }
  return true;
}

static_assert(uncomputed_are_consistent());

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

constexpr const AlgorithmInfo* row_of(HashAlgorithm algorithm) {
  for (const CatalogueRow& row : ROWS) {
    if (row.info.algorithm == algorithm) {
      return &row.info;
    }
  }
  return nullptr;
}

// A family's head is no member itself, and its members share its list name and differ from it and
// from each other in length, so that a digest's length settles one of them.
constexpr bool family_is_consistent(const AlgorithmInfo& info) {
  if (!info.lists.family) {
    return true;
  }
  const AlgorithmInfo* head = row_of(*info.lists.family);
  if (head == nullptr || head->lists.family || head->lists.list_name != info.lists.list_name) {
    return false;
  }
  for (const CatalogueRow& other : ROWS) {
    if (&other.info != &info && other.info.hex_digits == info.hex_digits &&
        (other.info.algorithm == *info.lists.family ||
         other.info.lists.family == info.lists.family)) {
      return false;
    }
  }
  return true;
}

// A row's tag is one its readers know, and a file beside a download is named by a spelling. A
// decimal line holds a checksum of at most 32 bits and names its file as it stands, in a format
// of its own: no tag, no SFV, nothing published beside a download.
constexpr bool naming_is_consistent(const AlgorithmInfo& info) {
  const ListNaming& lists = info.lists;
  bool tag_is_read = lists.bsd_tag.empty();
  for (const std::string_view& tag : lists.tags) {
    tag_is_read = tag_is_read || (!tag.empty() && equal_ignoring_case(lists.bsd_tag, tag));
  }
  const bool decimal_is_sound =
      !lists.decimal.written() ||
      (info.digest_bytes <= 4 && !lists.escapes && lists.bsd_tag.empty() && !lists.sfv &&
       lists.published == NOWHERE && !lists.family);
  return !lists.list_name.empty() && tag_is_read && decimal_is_sound &&
         (lists.published == NOWHERE || !lists.spellings[0].empty()) && family_is_consistent(info);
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
        !naming_is_consistent(row.info)) {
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

constexpr HashOptions on_by_default() {
  HashOptions options;
  for (const CatalogueRow& row : ROWS) {
    options.select(row.info.algorithm, row.info.on_by_default);
  }
  return options;
}

}  // namespace

HashOptions HashOptions::defaults() noexcept { return on_by_default(); }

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
