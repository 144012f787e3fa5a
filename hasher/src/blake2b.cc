// BLAKE2b of the digest lengths OpenSSL 3.0 does not offer (RFC 7693, unkeyed, sequential mode).
// The 512-bit digest stays OpenSSL's; libgcrypt has these lengths, and Debian's libb2 any, but
// they run at two thirds and half of b2sum's speed here, while this compression, fully unrolled
// at -O3, keeps pace with b2sum.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "digest_impl.h"

namespace tarnvell::hasher::detail {
namespace {

constexpr std::size_t BLOCK = 128;

constexpr std::array<std::uint64_t, 8> IV{
    0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1,
    0x510e527fade682d1, 0x9b05688c2b3e6c1f, 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179,
};

// The message word order of each of the twelve rounds; rounds 10 and 11 repeat 0 and 1.
constexpr std::uint8_t SIGMA[12][16] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
    {11, 8, 12, 0, 5, 2, 15, 13, 10, 14, 3, 6, 7, 1, 9, 4},
    {7, 9, 3, 1, 13, 12, 11, 14, 2, 6, 5, 10, 4, 0, 15, 8},
    {9, 0, 5, 7, 2, 4, 10, 15, 14, 1, 11, 12, 6, 8, 3, 13},
    {2, 12, 6, 10, 0, 11, 8, 3, 4, 13, 7, 5, 15, 14, 1, 9},
    {12, 5, 1, 15, 14, 13, 4, 10, 0, 7, 6, 3, 9, 2, 8, 11},
    {13, 11, 7, 14, 12, 1, 3, 9, 5, 0, 15, 4, 8, 6, 2, 10},
    {6, 15, 14, 9, 11, 3, 0, 8, 12, 2, 13, 7, 1, 4, 10, 5},
    {10, 2, 8, 4, 7, 6, 1, 5, 15, 11, 9, 14, 3, 12, 13, 0},
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
};

inline void mix(std::uint64_t& a, std::uint64_t& b, std::uint64_t& c, std::uint64_t& d,
                std::uint64_t x, std::uint64_t y) {
  a = a + b + x;
  d = std::rotr(d ^ a, 32);
  c = c + d;
  b = std::rotr(b ^ c, 24);
  a = a + b + y;
  d = std::rotr(d ^ a, 16);
  c = c + d;
  b = std::rotr(b ^ c, 63);
}

// A round whose number is a template argument, so that every message index is a constant and the
// whole compression unrolls into straight-line code.
template <std::size_t R>
inline void round(std::array<std::uint64_t, 16>& v, const std::array<std::uint64_t, 16>& m) {
  constexpr const std::uint8_t* s = SIGMA[R];
  mix(v[0], v[4], v[8], v[12], m[s[0]], m[s[1]]);
  mix(v[1], v[5], v[9], v[13], m[s[2]], m[s[3]]);
  mix(v[2], v[6], v[10], v[14], m[s[4]], m[s[5]]);
  mix(v[3], v[7], v[11], v[15], m[s[6]], m[s[7]]);
  mix(v[0], v[5], v[10], v[15], m[s[8]], m[s[9]]);
  mix(v[1], v[6], v[11], v[12], m[s[10]], m[s[11]]);
  mix(v[2], v[7], v[8], v[13], m[s[12]], m[s[13]]);
  mix(v[3], v[4], v[9], v[14], m[s[14]], m[s[15]]);
}

template <std::size_t... R>
inline void rounds(std::array<std::uint64_t, 16>& v, const std::array<std::uint64_t, 16>& m,
                   std::index_sequence<R...> /*unused*/) {
  (round<R>(v, m), ...);
}

class Blake2bDigest final : public DigestImpl {
 public:
  explicit Blake2bDigest(std::size_t bytes) : bytes_(bytes) {
    h_ = IV;
    // The parameter block: digest length, no key, fanout 1, depth 1.
    h_[0] ^= 0x01010000 ^ bytes;
  }

  void update(const std::uint8_t* data, std::size_t size) override {
    // The last block is compressed with the final flag, so a full block waits in the buffer until
    // more input shows it was not the last.
    if (size == 0) {
      return;
    }
    if (filled_ > 0) {
      const std::size_t take = std::min(BLOCK - filled_, size);
      std::memcpy(buffer_.data() + filled_, data, take);
      filled_ += take;
      data += take;
      size -= take;
      if (size == 0) {
        return;
      }
      compress(buffer_.data(), BLOCK, false);
      filled_ = 0;
    }
    while (size > BLOCK) {
      compress(data, BLOCK, false);
      data += BLOCK;
      size -= BLOCK;
    }
    std::memcpy(buffer_.data(), data, size);
    filled_ = size;
  }

  void finish(std::uint8_t* out) override {
    std::memset(buffer_.data() + filled_, 0, BLOCK - filled_);
    compress(buffer_.data(), filled_, true);
    std::array<std::uint8_t, 64> digest{};
    for (std::size_t i = 0; i < 8; ++i) {
      for (std::size_t j = 0; j < 8; ++j) {
        digest[8 * i + j] = static_cast<std::uint8_t>(h_[i] >> (8 * j));
      }
    }
    std::memcpy(out, digest.data(), bytes_);
  }

 private:
  void compress(const std::uint8_t* block, std::size_t counted, bool last) {
    counter_low_ += counted;
    counter_high_ += counter_low_ < counted ? 1 : 0;
    // The words are little-endian. Loaded whole: GCC does not merge a loop of byte loads into
    // one, and that loop alone cost a quarter of the speed.
    std::array<std::uint64_t, 16> m;
    std::memcpy(m.data(), block, BLOCK);
    if constexpr (std::endian::native == std::endian::big) {
      for (std::uint64_t& word : m) {
        word = __builtin_bswap64(word);
      }
    }
    std::array<std::uint64_t, 16> v{};
    for (std::size_t i = 0; i < 8; ++i) {
      v[i] = h_[i];
      v[i + 8] = IV[i];
    }
    v[12] ^= counter_low_;
    v[13] ^= counter_high_;
    if (last) {
      v[14] = ~v[14];
    }
    rounds(v, m, std::make_index_sequence<12>{});
    for (std::size_t i = 0; i < 8; ++i) {
      h_[i] ^= v[i] ^ v[i + 8];
    }
  }

  std::size_t bytes_;
  std::array<std::uint64_t, 8> h_{};
  std::uint64_t counter_low_ = 0;
  std::uint64_t counter_high_ = 0;
  std::array<std::uint8_t, BLOCK> buffer_{};
  std::size_t filled_ = 0;
};

}  // namespace

template <std::size_t Bytes>
std::unique_ptr<DigestImpl> make_blake2b_digest() {
  static_assert(Bytes >= 1 && Bytes <= 64);
  return std::make_unique<Blake2bDigest>(Bytes);
}

template std::unique_ptr<DigestImpl> make_blake2b_digest<20>();
template std::unique_ptr<DigestImpl> make_blake2b_digest<32>();
template std::unique_ptr<DigestImpl> make_blake2b_digest<48>();

}  // namespace tarnvell::hasher::detail
