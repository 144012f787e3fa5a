/*
 * Reads the text framing of OpenPGP clear-signed blocks, signify and minisign signature files and
 * Ed25519 public key files into the structs of its header, with no cryptography. Lines yields each
 * line with its start and end offsets, so a reader can record where a block begins and ends or
 * where embedded text starts. header_line drops one trailing "\r", comment_of checks a line's
 * prefix and length, and payload_of decodes a base64 line and holds it to an exact byte count
 * before copy_into cuts fixed-size arrays out of it. Each reader returns either a complete struct
 * or a failure text that names the offending part.
 */
#include "core/signatures/signature_formats.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace tarnvell::core {
namespace {

constexpr std::string_view UNTRUSTED = "untrusted comment: ";
constexpr std::string_view TRUSTED = "trusted comment: ";
// minisign's own bound on a trusted comment; a longer header line is not one of these files.
constexpr std::size_t COMMENT_LIMIT = 8192;

constexpr std::string_view CLEAR_BEGIN = "-----BEGIN PGP SIGNED MESSAGE-----";
constexpr std::string_view SIGNATURE_BEGIN = "-----BEGIN PGP SIGNATURE-----";
constexpr std::string_view SIGNATURE_END = "-----END PGP SIGNATURE-----";

// Maps a character of the standard alphabet to its six-bit value: A–Z give 0–25, a–z give 26–51,
// 0–9 give 52–61, '+' gives 62 and '/' gives 63. Anything else gives -1, including '=' and line
// breaks, and decode_base64 turns that into a failure.
int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') {
    return c - 'A';
  }
  if (c >= 'a' && c <= 'z') {
    return c - 'a' + 26;
  }
  if (c >= '0' && c <= '9') {
    return c - '0' + 52;
  }
  if (c == '+') {
    return 62;
  }
  if (c == '/') {
    return 63;
  }
  return -1;
}

// "\r" and "\n" count as blank, so trim_right strips a CRLF ending and all_blank accepts runs of
// empty lines.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool all_blank(std::string_view bytes) { return std::all_of(bytes.begin(), bytes.end(), is_blank); }

// Used for the armour-line comparisons, so a marker followed by spaces or "\r" still matches.
std::string_view trim_right(std::string_view line) {
  while (!line.empty() && is_blank(line.back())) {
    line.remove_suffix(1);
  }
  return line;
}

// Walks the lines of a text: each without its "\n", and where the next one starts.
class Lines {
 public:
  explicit Lines(std::string_view bytes) : bytes_(bytes) {}

  // A final line with no "\n" runs to the end of the text, and at_ becomes the size so that the
  // next call returns false. An empty text yields no lines, and a trailing "\n" yields no empty
  // last line. For example, "a\nb" yields "a" (start 0, after 2) and then "b" (start 2, after 3).
  bool next(std::string_view& line) {
    if (at_ >= bytes_.size()) {
      return false;
    }
    start_ = at_;
    const std::size_t newline = bytes_.find('\n', at_);
    const std::size_t stop = newline == std::string_view::npos ? bytes_.size() : newline;
    line = bytes_.substr(at_, stop - at_);
    at_ = newline == std::string_view::npos ? bytes_.size() : newline + 1;
    return true;
  }

  std::size_t start() const { return start_; }  // of the line last returned

  std::size_t after() const { return at_; }  // one past its "\n"

 private:
  std::string_view bytes_;
  // Offset where the next line begins; equal to the text's size once every line has been returned.
  std::size_t at_ = 0;
  std::size_t start_ = 0;
};

// A header line of the signify and minisign files: a trailing "\r" is forgiven.
std::string_view header_line(std::string_view line) {
  // Only one "\r" is removed. Other trailing blanks stay in the line, so they become part of the
  // comment or make the base64 decode fail.
  if (!line.empty() && line.back() == '\r') {
    line.remove_suffix(1);
  }
  return line;
}

// The length limit counts only the bytes after the prefix, so a prefix plus 8192 bytes passes and
// one byte more fails. The error text shows the prefix trimmed of its trailing space, e.g.
// "untrusted comment:".
Result<std::string> comment_of(std::string_view line, std::string_view prefix, const char* what) {
  if (!line.starts_with(prefix)) {
    return fail(std::string("The ") + what + " does not start with \"" +
                std::string(trim_right(prefix)) + "\"");
  }
  if (line.size() > prefix.size() + COMMENT_LIMIT) {
    return fail(std::string("The ") + what + " is too long");
  }
  return std::string(line.substr(prefix.size()));
}

// The base64 line of a key or signature: `size` bytes that begin with one of the algorithms.
Result<std::string> payload_of(std::string_view line, std::size_t size, const char* what) {
  auto bytes = decode_base64(line);
  if (!bytes) {
    return fail(std::string("The ") + what + " line is not base64: " + bytes.error());
  }
  // The exact size is what keeps copy_into in bounds. A key's 2+8+32 = 42 bytes end exactly where
  // the 32 key bytes copied from offset 10 end.
  if (bytes->size() != size) {
    return fail(std::string("The ") + what + " holds " + std::to_string(bytes->size()) +
                " bytes instead of " + std::to_string(size));
  }
  return bytes;
}

// Copies N bytes from `from` with no bounds check, relying on payload_of having fixed the string's
// size.
template <std::size_t N>
void copy_into(std::array<std::uint8_t, N>& out, std::string_view bytes, std::size_t from) {
  std::memcpy(out.data(), bytes.data() + from, N);
}

}  // namespace

// Takes six bits per character and emits a byte whenever eight or more are held, so four
// characters give three bytes. For example, "TWE=" has one padding character; T(19), W(22) and
// E(4) give 18 bits, which emit 77 and 97 ("Ma") and leave two bits unused. An empty text decodes
// to an empty string.
Result<std::string> decode_base64(std::string_view text) {
  if (text.size() % 4 != 0) {
    return fail("its length is not a multiple of four");
  }
  std::size_t padding = 0;
  // At most two '=' are counted as padding. A third is left in the body and refused as outside the
  // alphabet.
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') {
    ++padding;
  }
  std::string out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t bits = 0;
  int held = 0;
  for (std::size_t i = 0; i < text.size() - padding; ++i) {
    const int value = base64_value(text[i]);
    if (value < 0) {
      return fail("a character outside its alphabet");
    }
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    held += 6;
    if (held >= 8) {
      held -= 8;
      out.push_back(static_cast<char>((bits >> held) & 0xff));
    }
  }
  return out;
}

// Looks only for the opening armour line, so a head that is cut off partway through a block still
// counts.
bool holds_clear_signed_block(std::string_view bytes) {
  Lines lines(bytes);
  std::string_view line;
  while (lines.next(line)) {
    if (trim_right(line) == CLEAR_BEGIN) {
      return true;
    }
  }
  return false;
}

// Works in four passes over one Lines walker: find the opening line, skip headers up to the first
// blank line, gather the cleartext up to the signature armour, then find its end line. Each pass
// stops at its first match, so any second block is left after `end` and counts as text outside the
// first.
Result<ClearSignedBlock> read_clear_signed(std::string_view bytes) {
  Lines lines(bytes);
  std::string_view line;
  ClearSignedBlock block;
  bool found = false;
  while (lines.next(line)) {
    if (trim_right(line) == CLEAR_BEGIN) {
      found = true;
      block.begin = lines.start();
      break;
    }
  }
  if (!found) {
    return fail("The file holds no clear-signed block");
  }
  // The armour headers ("Hash: SHA256") end at the first empty line.
  bool headers_end = false;
  while (lines.next(line)) {
    // A line holding only spaces, tabs or "\r" also ends the headers.
    if (trim_right(line).empty()) {
      headers_end = true;
      break;
    }
  }
  if (!headers_end) {
    return fail("The clear-signed block's header has no end");
  }
  bool signature_found = false;
  while (lines.next(line)) {
    if (trim_right(line) == SIGNATURE_BEGIN) {
      signature_found = true;
      break;
    }
    // Each cleartext line loses one "\r" and one leading "- " dash escape, and is then ended with
    // a plain "\n".
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    if (line.starts_with("- ")) {
      line.remove_prefix(2);
    }
    block.text.append(line);
    block.text.push_back('\n');
  }
  if (!signature_found) {
    return fail("The clear-signed block has no signature");
  }
  bool closed = false;
  while (lines.next(line)) {
    if (trim_right(line) == SIGNATURE_END) {
      closed = true;
      break;
    }
  }
  if (!closed) {
    return fail("The clear-signed block's signature is not closed");
  }
  // Just past the END line's "\n", or the file's size when that line has none.
  block.end = lines.after();
  // For example, "\n" + block + "\n\n" gives false, while any comment line before or after the
  // block gives true.
  block.text_outside =
      !all_blank(bytes.substr(0, block.begin)) || !all_blank(bytes.substr(block.end));
  return block;
}

// The loop runs from the last byte to the first. For id {0x34, 0x12, 0, 0, 0, 0, 0, 0} the text is
// "0000000000001234".
std::string key_id_text(const KeyId& id) {
  static constexpr char DIGITS[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = id.size(); i-- > 0;) {
    text.push_back(DIGITS[id[i] >> 4]);
    text.push_back(DIGITS[id[i] & 0x0f]);
  }
  return text;
}

// Reads only the first two lines and ignores the rest. The payload is "Ed", the 8-byte id and the
// 32-byte key, and only its first two bytes are checked for the algorithm.
Result<Ed25519PublicKey> read_ed25519_public_key(std::string_view bytes) {
  Lines lines(bytes);
  std::string_view first;
  std::string_view second;
  if (!lines.next(first) || !lines.next(second)) {
    return fail("The key file has fewer than two lines");
  }
  auto comment = comment_of(header_line(first), UNTRUSTED, "key file");
  if (!comment) {
    return fail(comment.error());
  }
  // The stored encoded form is this line without its "\r".
  const std::string_view encoded = header_line(second);
  auto payload = payload_of(encoded, 2 + 8 + 32, "key");
  if (!payload) {
    return fail(payload.error());
  }
  if (!payload->starts_with("Ed")) {
    return fail("The key is not an Ed25519 key");
  }
  Ed25519PublicKey key;
  key.comment = std::move(*comment);
  copy_into(key.key_id, *payload, 2);
  copy_into(key.key, *payload, 10);
  key.encoded = std::string(encoded);
  return key;
}

// The payload is 74 bytes: "Ed", the key id and a 64-byte signature. Any bytes after the second
// line are the embedded text.
Result<SignifySignature> read_signify_signature(std::string_view bytes) {
  Lines lines(bytes);
  std::string_view first;
  std::string_view second;
  if (!lines.next(first) || !lines.next(second)) {
    return fail("The signature file has fewer than two lines");
  }
  auto comment = comment_of(header_line(first), UNTRUSTED, "signature file");
  if (!comment) {
    return fail(comment.error());
  }
  auto payload = payload_of(header_line(second), 2 + 8 + 64, "signature");
  if (!payload) {
    return fail(payload.error());
  }
  if (!payload->starts_with("Ed")) {
    return fail("The signature is not an Ed25519 signature");
  }
  SignifySignature signature;
  signature.comment = std::move(*comment);
  copy_into(signature.key_id, *payload, 2);
  copy_into(signature.signature, *payload, 10);
  // Just past the second line's "\n". When nothing follows, this equals the size of `bytes`.
  signature.embedded_at = lines.after();
  return signature;
}

// The 64 raw signature bytes followed directly by the trusted comment's bytes, with no separator.
std::string MinisignSignature::global_message() const {
  std::string message(reinterpret_cast<const char*>(signature.data()), signature.size());
  message.append(trusted_comment);
  return message;
}

// from_chars stops at the first non-digit, so "timestamp:42\tfile:x" gives 42. A comment with no
// digits, a negative number or a value too large for int64 gives nullopt.
std::optional<std::int64_t> MinisignSignature::timestamp() const {
  constexpr std::string_view TAG = "timestamp:";
  if (!trusted_comment.starts_with(TAG)) {
    return std::nullopt;
  }
  const char* first = trusted_comment.data() + TAG.size();
  const char* last = trusted_comment.data() + trusted_comment.size();
  std::int64_t value = 0;
  const auto [stop, error] = std::from_chars(first, last, value);
  if (error != std::errc() || stop == first || value < 0) {
    return std::nullopt;
  }
  return value;
}

// Needs at least four lines and ignores any beyond them. "ED" marks a prehashed signature and "Ed"
// a plain one; any other algorithm fails before the third line is looked at. The global line
// decodes to exactly 64 bytes, with no algorithm or key id in front.
Result<MinisignSignature> read_minisign_signature(std::string_view bytes) {
  Lines lines(bytes);
  std::string_view line[4];
  for (std::string_view& one : line) {
    if (!lines.next(one)) {
      return fail("The signature file has fewer than four lines");
    }
  }
  auto comment = comment_of(header_line(line[0]), UNTRUSTED, "signature file");
  if (!comment) {
    return fail(comment.error());
  }
  auto payload = payload_of(header_line(line[1]), 2 + 8 + 64, "signature");
  if (!payload) {
    return fail(payload.error());
  }
  MinisignSignature signature;
  if (payload->starts_with("ED")) {
    signature.prehashed = true;
  } else if (!payload->starts_with("Ed")) {
    return fail("The signature is not an Ed25519 signature");
  }
  auto trusted = comment_of(header_line(line[2]), TRUSTED, "third line");
  if (!trusted) {
    return fail(trusted.error());
  }
  auto global = payload_of(header_line(line[3]), 64, "global signature");
  if (!global) {
    return fail(global.error());
  }
  signature.comment = std::move(*comment);
  copy_into(signature.key_id, *payload, 2);
  copy_into(signature.signature, *payload, 10);
  signature.trusted_comment = std::move(*trusted);
  copy_into(signature.global_signature, *global, 0);
  return signature;
}

}  // namespace tarnvell::core
