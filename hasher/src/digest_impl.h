// The working state behind DigestState: one small class per library family.
//
// finish() writes exactly digest_bytes bytes; value digests (the checksums, CRCs and XXH) write
// their value big-endian, as their tools print it, so one hex routine gives the text of every
// algorithm.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "hasher/catalogue.h"
#include "tarnvell/result.h"

namespace tarnvell::hasher::detail {

class DigestImpl {
 public:
  virtual ~DigestImpl() = default;
  virtual void update(const std::uint8_t* data, std::size_t size) = 0;
  virtual void finish(std::uint8_t* out) = 0;
};

// The catalogue row's digest state for `algorithm`, or why the library refused to make one.
Result<std::unique_ptr<DigestImpl>> create_impl(HashAlgorithm algorithm);

// The result of `algorithm` from the digest_bytes bytes a finish() writes: its display name and
// digest text. For digests computed outside a DigestState too.
HashResult digest_result(HashAlgorithm algorithm, const std::uint8_t* digest);

// The code that computes one algorithm, the second half of its catalogue row: a digest of OpenSSL
// fetched by name, one of libgcrypt opened by id, or a factory of our own.
struct DigestSource {
  enum class Library { openssl, gcrypt, own };

  Library library;
  const char* openssl_name;                   // EVP_MD_fetch name, for Library::openssl
  int gcrypt_id;                              // GCRY_MD_* id, for Library::gcrypt
  std::unique_ptr<DigestImpl> (*make_own)();  // for Library::own

  // `algorithm` is the row's own: OpenSSL digests are fetched once per algorithm and shared. A
  // library may refuse (FIPS mode, no provider with the algorithm): the answer says why.
  Result<std::unique_ptr<DigestImpl>> create(HashAlgorithm algorithm) const;
};

constexpr DigestSource openssl(const char* name) {
  return {DigestSource::Library::openssl, name, 0, nullptr};
}

constexpr DigestSource gcrypt(int id) {
  return {DigestSource::Library::gcrypt, nullptr, id, nullptr};
}

constexpr DigestSource own(std::unique_ptr<DigestImpl> (*make)()) {
  return {DigestSource::Library::own, nullptr, 0, make};
}

std::unique_ptr<DigestImpl> make_blake3_digest();
std::unique_ptr<DigestImpl> make_xxh3_digest();
std::unique_ptr<DigestImpl> make_xxh32_digest();
std::unique_ptr<DigestImpl> make_xxh64_digest();
std::unique_ptr<DigestImpl> make_xxh128_digest();
std::unique_ptr<DigestImpl> make_crc32_digest();
std::unique_ptr<DigestImpl> make_crc32c_digest();
std::unique_ptr<DigestImpl> make_cksum_digest();
std::unique_ptr<DigestImpl> make_crc16_digest();
std::unique_ptr<DigestImpl> make_crc8_digest();
std::unique_ptr<DigestImpl> make_byte_sum_digest();
std::unique_ptr<DigestImpl> make_bsd_sum_digest();
std::unique_ptr<DigestImpl> make_sysv_sum_digest();
// BLAKE2b with a digest of `Bytes` (1 to 64) bytes, which is not a cut of the longer digests: the
// length enters the first state word. Made for 20, 32 and 48 (blake2b.cc).
template <std::size_t Bytes>
std::unique_ptr<DigestImpl> make_blake2b_digest();

// Plain functions behind the in-house checksums, exposed for their own tests.
std::uint8_t crc8_smbus_update(std::uint8_t crc, const std::uint8_t* data, std::size_t size);
// The two ways crc8_smbus_update takes: tables on any processor, or carry-less multiplication,
// which only a processor with crc8_fold_supported() may run.
std::uint8_t crc8_smbus_table(std::uint8_t crc, const std::uint8_t* data, std::size_t size);
std::uint8_t crc8_smbus_fold(std::uint8_t crc, const std::uint8_t* data, std::size_t size);
bool crc8_fold_supported() noexcept;
std::uint8_t byte_sum_update(std::uint8_t sum, const std::uint8_t* data, std::size_t size);
// The bytes added to `total`, wrapping at 2^64: the byte sum's and System V sum's running value.
std::uint64_t byte_total(std::uint64_t total, const std::uint8_t* data, std::size_t size);
// The BSD sum: rotated right by one bit, then the byte added, in 16 bits.
std::uint16_t bsd_sum_update(std::uint16_t sum, const std::uint8_t* data, std::size_t size);

}  // namespace tarnvell::hasher::detail
