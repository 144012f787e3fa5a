// The in-house checksums: CRC-8/SMBUS (slice-by-8 tables, or the carry-less fold of crc8_fold.cc
// where the processor has it), the 8-bit byte sum, and the BSD and System V sums of `sum`.
// Built at -O3: these loops are several times faster vectorised/unrolled than at -O2.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "digest_impl.h"

namespace tarnvell::hasher::detail {
namespace {

constexpr std::uint8_t CRC8_POLY = 0x07;

// TABLES[k][v] is the CRC of byte v followed by k zero bytes, so eight bytes fold in with eight
// independent lookups instead of a chain of eight dependent ones.
constexpr std::array<std::array<std::uint8_t, 256>, 8> make_crc8_tables() {
  std::array<std::array<std::uint8_t, 256>, 8> tables{};
  for (unsigned v = 0; v < 256; ++v) {
    auto crc = static_cast<std::uint8_t>(v);
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<std::uint8_t>((crc & 0x80) ? (crc << 1) ^ CRC8_POLY : crc << 1);
    }
    tables[0][v] = crc;
  }
  for (std::size_t k = 1; k < 8; ++k) {
    for (unsigned v = 0; v < 256; ++v) {
      tables[k][v] = tables[0][tables[k - 1][v]];
    }
  }
  return tables;
}

constexpr auto CRC8_TABLES = make_crc8_tables();

}  // namespace

std::uint8_t crc8_smbus_update(std::uint8_t crc, const std::uint8_t* data, std::size_t size) {
  static const bool folds = crc8_fold_supported();
  return folds ? crc8_smbus_fold(crc, data, size) : crc8_smbus_table(crc, data, size);
}

std::uint8_t crc8_smbus_table(std::uint8_t crc, const std::uint8_t* data, std::size_t size) {
  const auto& t = CRC8_TABLES;
  while (size >= 8) {
    crc = t[7][data[0] ^ crc] ^ t[6][data[1]] ^ t[5][data[2]] ^ t[4][data[3]] ^ t[3][data[4]] ^
          t[2][data[5]] ^ t[1][data[6]] ^ t[0][data[7]];
    data += 8;
    size -= 8;
  }
  while (size-- > 0) {
    crc = t[0][crc ^ *data++];
  }
  return crc;
}

std::uint8_t byte_sum_update(std::uint8_t sum, const std::uint8_t* data, std::size_t size) {
  return static_cast<std::uint8_t>(byte_total(sum, data, size));
}

std::uint64_t byte_total(std::uint64_t total, const std::uint8_t* data, std::size_t size) {
#if defined(__SSE2__)
  // psadbw against zero adds 8 bytes into each 64-bit lane; lanes cannot overflow before
  // 2^56 bytes, far beyond any file.
  __m128i acc0 = _mm_setzero_si128();
  __m128i acc1 = _mm_setzero_si128();
  const __m128i zero = _mm_setzero_si128();
  while (size >= 32) {
    __m128i a;
    __m128i b;
    std::memcpy(&a, data, 16);
    std::memcpy(&b, data + 16, 16);
    acc0 = _mm_add_epi64(acc0, _mm_sad_epu8(a, zero));
    acc1 = _mm_add_epi64(acc1, _mm_sad_epu8(b, zero));
    data += 32;
    size -= 32;
  }
  const __m128i acc = _mm_add_epi64(acc0, acc1);
  std::uint64_t lanes[2];
  std::memcpy(lanes, &acc, sizeof lanes);
  total += lanes[0] + lanes[1];
#endif
  while (size-- > 0) {
    total += *data++;
  }
  return total;
}

std::uint16_t bsd_sum_update(std::uint16_t sum, const std::uint8_t* data, std::size_t size) {
  // Each byte waits for the rotation of the sum before it: a chain no table or vector shortens,
  // so the loop is kept to a 16-bit rotate and an add.
  for (std::size_t i = 0; i < size; ++i) {
    sum = static_cast<std::uint16_t>(std::rotr(sum, 1) + data[i]);
  }
  return sum;
}

namespace {

class ByteSumDigest final : public DigestImpl {
 public:
  void update(const std::uint8_t* data, std::size_t size) override {
    sum_ = byte_sum_update(sum_, data, size);
  }

  void finish(std::uint8_t* out) override { out[0] = sum_; }

 private:
  std::uint8_t sum_ = 0;
};

class BsdSumDigest final : public DigestImpl {
 public:
  void update(const std::uint8_t* data, std::size_t size) override {
    sum_ = bsd_sum_update(sum_, data, size);
  }

  void finish(std::uint8_t* out) override {
    out[0] = static_cast<std::uint8_t>(sum_ >> 8);
    out[1] = static_cast<std::uint8_t>(sum_);
  }

 private:
  std::uint16_t sum_ = 0;
};

// The bytes added in 32 bits, as coreutils keeps them, then folded twice into 16.
class SysvSumDigest final : public DigestImpl {
 public:
  void update(const std::uint8_t* data, std::size_t size) override {
    total_ = byte_total(total_, data, size);
  }

  void finish(std::uint8_t* out) override {
    const std::uint64_t s = total_ & 0xffffffff;
    const std::uint64_t r = (s & 0xffff) + (s >> 16);
    const std::uint64_t sum = (r & 0xffff) + (r >> 16);
    out[0] = static_cast<std::uint8_t>(sum >> 8);
    out[1] = static_cast<std::uint8_t>(sum);
  }

 private:
  std::uint64_t total_ = 0;
};

}  // namespace

std::unique_ptr<DigestImpl> make_byte_sum_digest() { return std::make_unique<ByteSumDigest>(); }

std::unique_ptr<DigestImpl> make_bsd_sum_digest() { return std::make_unique<BsdSumDigest>(); }

std::unique_ptr<DigestImpl> make_sysv_sum_digest() { return std::make_unique<SysvSumDigest>(); }

}  // namespace tarnvell::hasher::detail
