// The small text formats around a signature, read without any cryptography: an OpenPGP
// clear-signed block found in a file with whatever surrounds it, signify's signature (with the
// text it may embed) and minisign's, their public keys, and the base64 they are written in. The
// OpenPGP packets themselves are GnuPG's to read. Pure functions over bytes; safe from any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tarnvell/result.h"

namespace tarnvell::core {

// Standard base64 with its padding; line breaks and other characters are refused.
Result<std::string> decode_base64(std::string_view text);

// The one clear-signed block of a file, from its "-----BEGIN PGP SIGNED MESSAGE-----" line to the
// end of its "-----END PGP SIGNATURE-----" line. A second block counts as text outside the first.
struct ClearSignedBlock {
  std::size_t begin = 0;  // offset of the block in the file
  std::size_t end = 0;    // one past the end of its last line, line break included
  // The cleartext with its dash-escaping undone, each line ended by "\n": what GnuPG hands back
  // as the signed text of a block with Unix line ends.
  std::string text;
  // Something other than blank lines before or after the block.
  bool text_outside = false;
};

// Fails with the reason when the bytes hold no complete clear-signed block.
Result<ClearSignedBlock> read_clear_signed(std::string_view bytes);

// Whether a line of the file opens a clear-signed block (cheap; no full read).
bool holds_clear_signed_block(std::string_view bytes);

using KeyId = std::array<std::uint8_t, 8>;
using Ed25519Key = std::array<std::uint8_t, 32>;
using Ed25519Signature = std::array<std::uint8_t, 64>;

// The key id as minisign prints it: the eight bytes read as a little-endian number, 16 capital
// hexadecimal digits.
std::string key_id_text(const KeyId& id);

// A signify or minisign public key file: "untrusted comment: ..." and one base64 line of the
// algorithm "Ed", the key id and the key.
struct Ed25519PublicKey {
  std::string comment;  // after "untrusted comment: "
  KeyId key_id{};
  Ed25519Key key{};
  std::string encoded;  // the base64 line, as projects publish it
};

Result<Ed25519PublicKey> read_ed25519_public_key(std::string_view bytes);

// signify's signature file: "untrusted comment: ...", a base64 line of "Ed", the key id and the
// signature, and then, when it was made with -e, the signed text itself.
struct SignifySignature {
  std::string comment;
  KeyId key_id{};
  Ed25519Signature signature{};
  std::size_t embedded_at = 0;  // where the embedded text begins; the file's size when none
};

Result<SignifySignature> read_signify_signature(std::string_view bytes);

// minisign's signature file: the untrusted comment, a base64 line of "Ed" (the file's bytes
// signed) or "ED" (their BLAKE2b-512 signed), the key id and the signature, then the trusted
// comment and its global signature over the signature and that comment.
struct MinisignSignature {
  std::string comment;
  bool prehashed = false;  // "ED"
  KeyId key_id{};
  Ed25519Signature signature{};
  std::string trusted_comment;  // after "trusted comment: "
  Ed25519Signature global_signature{};
  // The bytes the global signature covers: the signature, then the trusted comment.
  std::string global_message() const;
  // "timestamp:N" of the trusted comment, the signing time minisign writes there.
  std::optional<std::int64_t> timestamp() const;
};

Result<MinisignSignature> read_minisign_signature(std::string_view bytes);

}  // namespace tarnvell::core
