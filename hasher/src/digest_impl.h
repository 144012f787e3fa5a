// The working state behind DigestState: one small class per library family.
//
// finish() writes exactly digest_bytes bytes; value digests (the checksums and XXH3) write their
// value big-endian, so one hex routine gives the text of every algorithm.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "hasher/catalogue.h"

namespace tarnvell::hasher::detail {

class DigestImpl {
 public:
  virtual ~DigestImpl() = default;
  virtual void update(const std::uint8_t* data, std::size_t size) = 0;
  virtual void finish(std::uint8_t* out) = 0;
};

// The catalogue row's factory for `algorithm`.
std::unique_ptr<DigestImpl> create_impl(HashAlgorithm algorithm);

std::unique_ptr<DigestImpl> make_openssl_digest(HashAlgorithm algorithm);
std::unique_ptr<DigestImpl> make_gcrypt_digest(HashAlgorithm algorithm);
std::unique_ptr<DigestImpl> make_blake3_digest();
std::unique_ptr<DigestImpl> make_xxh3_digest();
std::unique_ptr<DigestImpl> make_crc32_digest();
std::unique_ptr<DigestImpl> make_crc16_digest();
std::unique_ptr<DigestImpl> make_crc8_digest();
std::unique_ptr<DigestImpl> make_byte_sum_digest();

// Plain functions behind the in-house checksums, exposed for their own tests.
std::uint8_t crc8_smbus_update(std::uint8_t crc, const std::uint8_t* data, std::size_t size);
std::uint8_t byte_sum_update(std::uint8_t sum, const std::uint8_t* data, std::size_t size);

}  // namespace tarnvell::hasher::detail
