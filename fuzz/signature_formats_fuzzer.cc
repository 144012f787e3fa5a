// The readers of the texts around a signature get whatever a download folder holds: a
// clear-signed list, signify's and minisign's signatures and keys, their base64. None may fail in
// any way but its error value, and what they read must hold together: a block lies inside the
// file, an embedded text starts within it, a key is the bytes its line decodes to.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/signatures/signature_formats.h"

namespace {

using namespace tarnvell::core;

void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "fuzz_signature_formats: %s\n", what);
    std::abort();
  }
}

// A plain encoder that shares nothing with the decoder, for the round trip.
std::string encode_base64(std::string_view bytes) {
  static constexpr char ALPHABET[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned value = static_cast<unsigned char>(bytes[i]) << 16 |
                           static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) {
      out.push_back(ALPHABET[(value >> shift) & 63]);
    }
  }
  const std::size_t left = bytes.size() - i;
  if (left > 0) {
    unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
    if (left == 2) {
      value |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    }
    out.push_back(ALPHABET[(value >> 18) & 63]);
    out.push_back(ALPHABET[(value >> 12) & 63]);
    out.push_back(left == 2 ? ALPHABET[(value >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  (void)decode_base64(input);
  require(decode_base64(encode_base64(input)) == std::string(input), "base64 does not round-trip");

  if (const auto block = read_clear_signed(input)) {
    require(block->begin < block->end && block->end <= size, "a block outside the file");
    require(input.substr(block->begin).starts_with("-----BEGIN PGP SIGNED MESSAGE-----"),
            "a block that does not start at its armour line");
    require(block->text.empty() || block->text.back() == '\n', "a signed text without its end");
    require(holds_clear_signed_block(input), "a block read where none is seen");
  }

  if (const auto signature = read_signify_signature(input)) {
    require(signature->embedded_at <= size, "an embedded text beyond the file");
    require(key_id_text(signature->key_id).size() == 16, "a key id of another length");
  }

  if (const auto signature = read_minisign_signature(input)) {
    require(signature->global_message().size() == 64 + signature->trusted_comment.size(),
            "a global message of another length");
    if (const auto timestamp = signature->timestamp()) {
      require(*timestamp >= 0, "a negative signing time");
    }
  }

  if (const auto key = read_ed25519_public_key(input)) {
    const auto bytes = decode_base64(key->encoded);
    require(bytes.has_value() && bytes->size() == 42 && bytes->starts_with("Ed"),
            "a key that is not its line");
    require(std::string_view(*bytes).substr(2, 8) ==
                std::string_view(reinterpret_cast<const char*>(key->key_id.data()), 8),
            "a key id that is not the line's");
  }
  return 0;
}
