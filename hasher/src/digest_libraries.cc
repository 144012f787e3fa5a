// Digest states backed by installed libraries: OpenSSL EVP, libgcrypt, BLAKE3, libxxhash (XXH3,
// XXH32, XXH64, XXH128), ISA-L (CRC32, CRC32C, cksum's CRC) and libcrcutil.
#include <blake3.h>
#include <gcrypt.h>
#include <isa-l/crc.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <array>
#include <atomic>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <string_view>

#define XXH_DISPATCH_DISABLE_REPLACE 1
#include <crcutil/generic_crc.h>
#include <xxh_x86dispatch.h>
#include <xxhash.h>

#include "digest_impl.h"

namespace tarnvell::hasher::detail {
namespace {

void store_big_endian(std::uint64_t value, std::size_t bytes, std::uint8_t* out) {
  for (std::size_t i = 0; i < bytes; ++i) {
    out[i] = static_cast<std::uint8_t>(value >> (8 * (bytes - 1 - i)));
  }
}

// A missing digest library is an installation fault, not something a user can act on.
[[noreturn]] void fatal(std::string_view what) {
  std::fprintf(stderr, "tarnvell hasher: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

// "the crypto library refused SHA-256 (unsupported)": a system in FIPS mode, or a configuration
// that loads no provider with the algorithm, refuses digests the program asks for by name.
std::string refused(HashAlgorithm algorithm, std::string_view reason) {
  std::string text = "the crypto library refused ";
  text.append(algorithm_info(algorithm).display_name);
  text.append(" (").append(reason.empty() ? "no reason given" : reason).append(")");
  return text;
}

// OpenSSL's reason for the latest failure on this thread; its error queue is emptied, so a later
// failure is not told with this one's words.
std::string openssl_reason() {
  const unsigned long code = ERR_peek_last_error();
  const char* reason = code != 0 ? ERR_reason_error_string(code) : nullptr;
  ERR_clear_error();
  return reason != nullptr ? reason : "";
}

// Fetching is costly (a provider lookup under a lock), so each EVP_MD is fetched once per process
// and shared; EVP_MD objects are immutable and safe to use from many threads. A refusal is not
// kept: the next calculation asks again.
Result<const EVP_MD*> fetched_md(HashAlgorithm algorithm, const char* name) {
  static std::array<std::atomic<const EVP_MD*>, ALGORITHM_COUNT> mds{};
  static std::mutex fetching;
  std::atomic<const EVP_MD*>& slot = mds[static_cast<std::size_t>(algorithm)];
  if (const EVP_MD* md = slot.load(std::memory_order_acquire)) {
    return md;
  }
  const std::lock_guard lock(fetching);
  if (const EVP_MD* md = slot.load(std::memory_order_acquire)) {
    return md;
  }
  const EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);
  if (md == nullptr) {
    return fail(refused(algorithm, openssl_reason()));
  }
  slot.store(md, std::memory_order_release);
  return md;
}

class OpensslDigest final : public DigestImpl {
 public:
  // Takes over `ctx`, already started.
  explicit OpensslDigest(EVP_MD_CTX* ctx) : ctx_(ctx) {}

  OpensslDigest(const OpensslDigest&) = delete;
  OpensslDigest& operator=(const OpensslDigest&) = delete;

  ~OpensslDigest() override { EVP_MD_CTX_free(ctx_); }

  void update(const std::uint8_t* data, std::size_t size) override {
    EVP_DigestUpdate(ctx_, data, size);
  }

  void finish(std::uint8_t* out) override {
    unsigned int length = 0;
    EVP_DigestFinal_ex(ctx_, out, &length);
  }

 private:
  EVP_MD_CTX* ctx_;
};

Result<std::unique_ptr<DigestImpl>> make_openssl_digest(HashAlgorithm algorithm, const char* name) {
  auto md = fetched_md(algorithm, name);
  if (!md) {
    return fail(md.error());
  }
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  if (ctx == nullptr) {
    throw std::bad_alloc();
  }
  // A fetched digest may still be refused here: FIPS mode checks at initialisation.
  if (EVP_DigestInit_ex2(ctx, *md, nullptr) != 1) {
    EVP_MD_CTX_free(ctx);
    return fail(refused(algorithm, openssl_reason()));
  }
  return std::make_unique<OpensslDigest>(ctx);
}

void init_gcrypt() {
  // Another library in the process (the web view's) may have initialised libgcrypt already.
  static const bool done = [] {
    if (gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P) == 0) {
      if (gcry_check_version(nullptr) == nullptr) {
        fatal("libgcrypt version check failed");
      }
      gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
      gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    }
    return true;
  }();
  (void)done;
}

class GcryptDigest final : public DigestImpl {
 public:
  // Takes over `handle`, already opened for `id`.
  GcryptDigest(int id, gcry_md_hd_t handle) : id_(id), handle_(handle) {}

  GcryptDigest(const GcryptDigest&) = delete;
  GcryptDigest& operator=(const GcryptDigest&) = delete;

  ~GcryptDigest() override { gcry_md_close(handle_); }

  void update(const std::uint8_t* data, std::size_t size) override {
    gcry_md_write(handle_, data, size);
  }

  // CRC24's three bytes come out big-endian, which is already the value's text order.
  void finish(std::uint8_t* out) override {
    const unsigned char* digest = gcry_md_read(handle_, id_);
    std::memcpy(out, digest, gcry_md_get_algo_dlen(id_));
  }

 private:
  int id_;
  gcry_md_hd_t handle_;
};

// libgcrypt in FIPS mode refuses MD4 and RIPEMD-160 here.
Result<std::unique_ptr<DigestImpl>> make_gcrypt_digest(HashAlgorithm algorithm, int id) {
  init_gcrypt();
  gcry_md_hd_t handle = nullptr;
  if (const gcry_error_t error = gcry_md_open(&handle, id, 0); error != 0) {
    return fail(refused(algorithm, gcry_strerror(error)));
  }
  return std::make_unique<GcryptDigest>(id, handle);
}

class Blake3Digest final : public DigestImpl {
 public:
  Blake3Digest() { blake3_hasher_init(&hasher_); }

  void update(const std::uint8_t* data, std::size_t size) override {
    blake3_hasher_update(&hasher_, data, size);
  }

  void finish(std::uint8_t* out) override { blake3_hasher_finalize(&hasher_, out, BLAKE3_OUT_LEN); }

 private:
  blake3_hasher hasher_;
};

class Xxh3Digest final : public DigestImpl {
 public:
  Xxh3Digest() : state_(XXH3_createState()) {
    if (state_ == nullptr) {
      fatal("cannot allocate an XXH3 state");
    }
    XXH3_64bits_reset(state_);
  }

  Xxh3Digest(const Xxh3Digest&) = delete;
  Xxh3Digest& operator=(const Xxh3Digest&) = delete;

  ~Xxh3Digest() override { XXH3_freeState(state_); }

  // The dispatching update picks the widest vector unit at run time; the plain one in the
  // distribution's build is limited to SSE2 and about four times slower.
  void update(const std::uint8_t* data, std::size_t size) override {
    XXH3_64bits_update_dispatch(state_, data, size);
  }

  void finish(std::uint8_t* out) override { store_big_endian(XXH3_64bits_digest(state_), 8, out); }

 private:
  XXH3_state_t* state_;
};

// XXH32 and XXH64 have no dispatching variant: their loops are scalar, and the plain call is the
// one xxhsum makes.
class Xxh32Digest final : public DigestImpl {
 public:
  Xxh32Digest() : state_(XXH32_createState()) {
    if (state_ == nullptr) {
      fatal("cannot allocate an XXH32 state");
    }
    XXH32_reset(state_, 0);
  }

  Xxh32Digest(const Xxh32Digest&) = delete;
  Xxh32Digest& operator=(const Xxh32Digest&) = delete;

  ~Xxh32Digest() override { XXH32_freeState(state_); }

  void update(const std::uint8_t* data, std::size_t size) override {
    XXH32_update(state_, data, size);
  }

  void finish(std::uint8_t* out) override { store_big_endian(XXH32_digest(state_), 4, out); }

 private:
  XXH32_state_t* state_;
};

class Xxh64Digest final : public DigestImpl {
 public:
  Xxh64Digest() : state_(XXH64_createState()) {
    if (state_ == nullptr) {
      fatal("cannot allocate an XXH64 state");
    }
    XXH64_reset(state_, 0);
  }

  Xxh64Digest(const Xxh64Digest&) = delete;
  Xxh64Digest& operator=(const Xxh64Digest&) = delete;

  ~Xxh64Digest() override { XXH64_freeState(state_); }

  void update(const std::uint8_t* data, std::size_t size) override {
    XXH64_update(state_, data, size);
  }

  void finish(std::uint8_t* out) override { store_big_endian(XXH64_digest(state_), 8, out); }

 private:
  XXH64_state_t* state_;
};

class Xxh128Digest final : public DigestImpl {
 public:
  Xxh128Digest() : state_(XXH3_createState()) {
    if (state_ == nullptr) {
      fatal("cannot allocate an XXH128 state");
    }
    XXH3_128bits_reset(state_);
  }

  Xxh128Digest(const Xxh128Digest&) = delete;
  Xxh128Digest& operator=(const Xxh128Digest&) = delete;

  ~Xxh128Digest() override { XXH3_freeState(state_); }

  void update(const std::uint8_t* data, std::size_t size) override {
    XXH3_128bits_update_dispatch(state_, data, size);
  }

  // The high half first, as xxhsum writes the canonical form.
  void finish(std::uint8_t* out) override {
    const XXH128_hash_t digest = XXH3_128bits_digest(state_);
    store_big_endian(digest.high64, 8, out);
    store_big_endian(digest.low64, 8, out + 8);
  }

 private:
  XXH3_state_t* state_;
};

class Crc32Digest final : public DigestImpl {
 public:
  // crc32_gzip_refl takes and returns the finished value, so chaining needs no extra inversion.
  void update(const std::uint8_t* data, std::size_t size) override {
    crc_ = crc32_gzip_refl(crc_, data, size);
  }

  void finish(std::uint8_t* out) override { store_big_endian(crc_, 4, out); }

 private:
  std::uint32_t crc_ = 0;
};

// CRC-32C (Castagnoli, reflected, inverted in and out). crc32_iscsi neither inverts nor takes more
// than an int's worth of bytes at once.
class Crc32cDigest final : public DigestImpl {
 public:
  void update(const std::uint8_t* data, std::size_t size) override {
    constexpr std::size_t LARGEST = 1u << 30;
    while (size > 0) {
      const std::size_t piece = size < LARGEST ? size : LARGEST;
      crc_ = crc32_iscsi(const_cast<std::uint8_t*>(data), static_cast<int>(piece), crc_);
      data += piece;
      size -= piece;
    }
  }

  void finish(std::uint8_t* out) override { store_big_endian(~crc_, 4, out); }

 private:
  std::uint32_t crc_ = 0xffffffff;
};

// POSIX cksum: the CRC-32 polynomial unreflected from zero, over the bytes and then the length in
// as few bytes as hold it, least significant first; inverted at the end. crc32_ieee inverts on the
// way in and out, so its value chains when the first call starts from all ones.
class CksumDigest final : public DigestImpl {
 public:
  void update(const std::uint8_t* data, std::size_t size) override {
    crc_ = crc32_ieee(crc_, data, size);
    length_ += size;
  }

  void finish(std::uint8_t* out) override {
    std::array<std::uint8_t, 8> length{};
    std::size_t bytes = 0;
    for (std::uint64_t rest = length_; rest != 0; rest >>= 8) {
      length[bytes++] = static_cast<std::uint8_t>(rest);
    }
    store_big_endian(crc32_ieee(crc_, length.data(), bytes), 4, out);
  }

 private:
  std::uint32_t crc_ = 0xffffffff;
  std::uint64_t length_ = 0;
};

// CRC-16/ARC is the reflected polynomial 0x8005 (0xA001 reversed), init 0, no final xor.
using Crc16Engine = crcutil::GenericCrc<std::uint64_t, std::uint64_t, std::uint64_t, 4>;

const Crc16Engine& crc16_engine() {
  static const Crc16Engine engine(0xA001, 16, false);
  return engine;
}

class Crc16Digest final : public DigestImpl {
 public:
  Crc16Digest() : engine_(crc16_engine()) {}

  void update(const std::uint8_t* data, std::size_t size) override {
    crc_ = engine_.CrcDefault(data, size, crc_);
  }

  void finish(std::uint8_t* out) override { store_big_endian(crc_ & 0xffff, 2, out); }

 private:
  const Crc16Engine& engine_;
  std::uint64_t crc_ = 0;
};

class Crc8Digest final : public DigestImpl {
 public:
  void update(const std::uint8_t* data, std::size_t size) override {
    crc_ = crc8_smbus_update(crc_, data, size);
  }

  void finish(std::uint8_t* out) override { out[0] = crc_; }

 private:
  std::uint8_t crc_ = 0;
};

}  // namespace

Result<std::unique_ptr<DigestImpl>> DigestSource::create(HashAlgorithm algorithm) const {
  switch (library) {
    case Library::openssl:
      return make_openssl_digest(algorithm, openssl_name);
    case Library::gcrypt:
      return make_gcrypt_digest(algorithm, gcrypt_id);
    case Library::own:
      return make_own();
  }
  fatal("a catalogue row without a digest source");
}

// BLAKE3 and xxHash pick their vector code on first use and cache the choice in a plain static,
// unsynchronised. Making that first use here, under a thread-safe static, keeps worker threads
// from racing on it.
std::unique_ptr<DigestImpl> make_blake3_digest() {
  static const bool dispatched = [] {
    Blake3Digest warm;
    const std::array<std::uint8_t, 4096> zeros{};
    warm.update(zeros.data(), zeros.size());
    return true;
  }();
  (void)dispatched;
  return std::make_unique<Blake3Digest>();
}

std::unique_ptr<DigestImpl> make_xxh3_digest() {
  static const bool dispatched = [] {
    Xxh3Digest warm;
    const std::array<std::uint8_t, 4096> zeros{};
    warm.update(zeros.data(), zeros.size());
    return true;
  }();
  (void)dispatched;
  return std::make_unique<Xxh3Digest>();
}

std::unique_ptr<DigestImpl> make_xxh32_digest() { return std::make_unique<Xxh32Digest>(); }

std::unique_ptr<DigestImpl> make_xxh64_digest() { return std::make_unique<Xxh64Digest>(); }

std::unique_ptr<DigestImpl> make_xxh128_digest() {
  static const bool dispatched = [] {
    Xxh128Digest warm;
    const std::array<std::uint8_t, 4096> zeros{};
    warm.update(zeros.data(), zeros.size());
    return true;
  }();
  (void)dispatched;
  return std::make_unique<Xxh128Digest>();
}

std::unique_ptr<DigestImpl> make_crc32_digest() { return std::make_unique<Crc32Digest>(); }

std::unique_ptr<DigestImpl> make_crc32c_digest() { return std::make_unique<Crc32cDigest>(); }

std::unique_ptr<DigestImpl> make_cksum_digest() { return std::make_unique<CksumDigest>(); }

std::unique_ptr<DigestImpl> make_crc16_digest() { return std::make_unique<Crc16Digest>(); }

std::unique_ptr<DigestImpl> make_crc8_digest() { return std::make_unique<Crc8Digest>(); }

}  // namespace tarnvell::hasher::detail
