/*
 * Turns path bytes into their page form and back, using valid_utf8_sequence_length to find each
 * ill-formed byte. The encoder writes NUL followed by the two-byte UTF-8 of the code point equal
 * to that byte. The decoder copies every byte that is not NUL and undoes that escape, so decoding
 * an encoded path gives back its bytes.
 */
#include "tarnvell/page_path.h"

#include <cassert>

#include "tarnvell/utf8_text.h"

namespace tarnvell {

std::string encode_page_path(std::string_view path) {
  assert(path.find('\0') == std::string_view::npos);
  std::string out;
  out.reserve(path.size());
  for (std::size_t at = 0; at < path.size();) {
    const std::size_t valid = valid_utf8_sequence_length(path, at);
    if (valid != 0) {
      out.append(path.substr(at, valid));
      at += valid;
      continue;
    }
    const auto byte = static_cast<unsigned char>(path[at++]);
    out.push_back('\0');
    // Any ASCII byte is a valid sequence, so a byte here is 0x80 or above and the lead is C2 or
    // C3. For example, 0xE9 gives 0xC0|3 = 0xC3 and 0x80|0x29 = 0xA9, the UTF-8 of U+00E9.
    out.push_back(static_cast<char>(0xC0 | (byte >> 6)));
    out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
  }
  return out;
}

Result<std::string> decode_page_path(std::string_view page_text) {
  std::string out;
  out.reserve(page_text.size());
  // Bytes other than NUL are copied without checking that they are UTF-8.
  for (std::size_t at = 0; at < page_text.size(); ++at) {
    if (page_text[at] != '\0') {
      out.push_back(page_text[at]);
      continue;
    }
    // The escaped byte is the two-byte UTF-8 form of U+0080..U+00FF: C2 or C3, then one
    // continuation byte.
    const auto lead = at + 1 < page_text.size() ? static_cast<unsigned char>(page_text[at + 1]) : 0;
    const auto tail = at + 2 < page_text.size() ? static_cast<unsigned char>(page_text[at + 2]) : 0;
    if ((lead != 0xC2 && lead != 0xC3) || (tail & 0xC0) != 0x80) {
      return fail("Path contains a NUL byte");
    }
    // Lead C3 and tail A9 give (3 << 6) | 0x29 = 0xE9, the byte that was escaped.
    out.push_back(static_cast<char>(((lead & 0x03) << 6) | (tail & 0x3F)));
    at += 2;
  }
  return out;
}

std::string display_path(std::string_view path) { return to_valid_utf8(path); }

}  // namespace tarnvell
