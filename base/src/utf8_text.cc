#include "tarnvell/utf8_text.h"

#include <cstddef>

namespace tarnvell {
namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

// How many bytes the sequence starting at `at` needs (0 for a byte that cannot start one) and how
// many of them are present and well formed, after the table of well-formed byte sequences: overlong
// forms, surrogates and values above U+10FFFF never match.
struct SequencePrefix {
  std::size_t needed = 0;
  std::size_t matched = 0;
};

SequencePrefix sequence_prefix(std::string_view bytes, std::size_t at) noexcept {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) {
    return {1, 1};
  }
  std::size_t needed = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 3;
    low = lead == 0xE0 ? 0xA0 : 0x80;
    high = lead == 0xED ? 0x9F : 0xBF;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 4;
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF;
  } else {
    return {0, 0};
  }
  std::size_t matched = 1;
  if (at + 1 < bytes.size() && byte(at + 1) >= low && byte(at + 1) <= high) {
    matched = 2;
    while (matched < needed && at + matched < bytes.size() && byte(at + matched) >= 0x80 &&
           byte(at + matched) <= 0xBF) {
      ++matched;
    }
  }
  return {needed, matched};
}

}  // namespace

std::size_t valid_utf8_sequence_length(std::string_view bytes, std::size_t at) noexcept {
  const SequencePrefix prefix = sequence_prefix(bytes, at);
  return prefix.needed != 0 && prefix.matched == prefix.needed ? prefix.needed : 0;
}

bool is_valid_utf8(std::string_view bytes) noexcept {
  for (std::size_t at = 0; at < bytes.size();) {
    const SequencePrefix prefix = sequence_prefix(bytes, at);
    if (prefix.needed == 0 || prefix.matched < prefix.needed) {
      return false;
    }
    at += prefix.needed;
  }
  return true;
}

std::string to_valid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const SequencePrefix prefix = sequence_prefix(bytes, at);
    if (prefix.needed != 0 && prefix.matched == prefix.needed) {
      out.append(bytes.substr(at, prefix.needed));
      at += prefix.needed;
    } else {
      // One replacement for the maximal ill-formed part, as decoders in browsers do.
      out.append(REPLACEMENT);
      at += prefix.matched == 0 ? 1 : prefix.matched;
    }
  }
  return out;
}

}  // namespace tarnvell
