// CRC-8/SMBUS at memory speed: the input is folded 64 bytes at a time with carry-less
// multiplication into a 128-bit remainder of the same CRC, and only that remainder and the last few
// bytes go through the table. Built for x86-64 processors with PCLMULQDQ, chosen at run time.
#include <cstddef>
#include <cstdint>

#include "digest_impl.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tarnvell::hasher::detail {

#if defined(__x86_64__)

namespace {

// The CRC polynomial with its top term: x^8 + x^2 + x + 1.
constexpr std::uint32_t CRC8_POLY_FULL = 0x107;

// x^n mod the polynomial: what a bit n places above the end of the message contributes.
constexpr std::uint64_t x_power_mod(unsigned n) {
  std::uint32_t remainder = 1;
  for (unsigned i = 0; i < n; ++i) {
    remainder <<= 1;
    if (remainder & 0x100) {
      remainder ^= CRC8_POLY_FULL;
    }
  }
  return remainder;
}

// Multiplying a 128-bit value by x^distance, modulo the polynomial, keeps it 128 bits wide: its
// high half times x^(distance + 64) plus its low half times x^distance, where both powers are
// reduced to 8 bits first, so each product has at most 71 bits.
struct FoldConstants {
  std::uint64_t high;
  std::uint64_t low;
};

constexpr FoldConstants fold_by(unsigned distance) {
  return {x_power_mod(distance + 64), x_power_mod(distance)};
}

constexpr FoldConstants FOLD_128 = fold_by(128);
constexpr FoldConstants FOLD_512 = fold_by(512);

__attribute__((target("pclmul,ssse3"))) inline __m128i constants(FoldConstants k) {
  return _mm_set_epi64x(static_cast<long long>(k.high), static_cast<long long>(k.low));
}

// The CRC is not reflected: the first byte in memory holds the highest powers, so every 16 bytes
// are loaded byte-reversed to make bit i of the register the coefficient of x^i.
__attribute__((target("pclmul,ssse3"))) inline __m128i load_reversed(const std::uint8_t* data,
                                                                     __m128i reverse) {
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data)), reverse);
}

__attribute__((target("pclmul,ssse3"))) inline __m128i fold(__m128i value, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(value, k, 0x11), _mm_clmulepi64_si128(value, k, 0x00));
}

}  // namespace

bool crc8_fold_supported() noexcept {
  return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
}

__attribute__((target("pclmul,ssse3"))) std::uint8_t crc8_smbus_fold(std::uint8_t crc,
                                                                     const std::uint8_t* data,
                                                                     std::size_t size) {
  if (size < 64) {
    return crc8_smbus_table(crc, data, size);
  }
  const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  // Four independent lanes, 16 bytes apart, hide the multiplier's latency.
  __m128i lane0 = load_reversed(data, reverse);
  __m128i lane1 = load_reversed(data + 16, reverse);
  __m128i lane2 = load_reversed(data + 32, reverse);
  __m128i lane3 = load_reversed(data + 48, reverse);
  // A running CRC is the same as its value added to the first message byte.
  lane0 = _mm_xor_si128(lane0, _mm_set_epi64x(static_cast<long long>(std::uint64_t{crc} << 56), 0));
  data += 64;
  size -= 64;

  const __m128i by_512 = constants(FOLD_512);
  while (size >= 64) {
    lane0 = _mm_xor_si128(fold(lane0, by_512), load_reversed(data, reverse));
    lane1 = _mm_xor_si128(fold(lane1, by_512), load_reversed(data + 16, reverse));
    lane2 = _mm_xor_si128(fold(lane2, by_512), load_reversed(data + 32, reverse));
    lane3 = _mm_xor_si128(fold(lane3, by_512), load_reversed(data + 48, reverse));
    data += 64;
    size -= 64;
  }
  const __m128i by_128 = constants(FOLD_128);
  __m128i remainder = _mm_xor_si128(fold(lane0, by_128), lane1);
  remainder = _mm_xor_si128(fold(remainder, by_128), lane2);
  remainder = _mm_xor_si128(fold(remainder, by_128), lane3);
  while (size >= 16) {
    remainder = _mm_xor_si128(fold(remainder, by_128), load_reversed(data, reverse));
    data += 16;
    size -= 16;
  }
  // The remainder is congruent to everything folded so far, so its 16 bytes, most significant
  // first, have the same CRC; the bytes after it follow through the table.
  alignas(16) std::uint8_t folded[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(folded), _mm_shuffle_epi8(remainder, reverse));
  return crc8_smbus_table(crc8_smbus_table(0, folded, sizeof folded), data, size);
}

#else

bool crc8_fold_supported() noexcept { return false; }

std::uint8_t crc8_smbus_fold(std::uint8_t crc, const std::uint8_t* data, std::size_t size) {
  return crc8_smbus_table(crc, data, size);
}

#endif

}  // namespace tarnvell::hasher::detail
