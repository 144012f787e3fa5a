// The JSON the page gets of signature checks and of OpenPGP, signify and minisign keys. Paths
// travel in their page form; a signer's name or a key's user id that is not UTF-8 has U+FFFD for
// its stray bytes. Stateless; safe from any thread.
//
//   check: {"kind":"openpgpDetached"|"openpgpClearSigned"|"signify"|"minisign",
//           "state":"good"|"bad"|"unknownKey"|"expiredKey"|"revokedKey"|"expiredSignature"|
//                   "error"|"cancelled",
//           "signaturePath":P,"signedPath":P,"signer":"Name <email>","fingerprint":"40 or 16 hex",
//           "created":N (seconds since 1970, 0 when unknown),"signatureCount":N,
//           "textOutsideIgnored":true (only then),"keyPath":P (signify, minisign),
//           "trustedComment":"..." (minisign),"error":"..." (only for "error")}
//   key:   {"format":"openpgp"|"signify"|"minisign","fingerprint":"...","userIds":[...],
//           "subkeys":[...],"created":N,"expires":N (0: never),"expired":bool,"revoked":bool}
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/signatures/signatures.h"
#include "tarnvell/json_writer.h"

namespace tarnvell::core {

std::string_view signature_state_id(SignatureState state) noexcept;

// The checks, the most telling first (signature_weight): what a page shows first is what matters
// most, a bad signature before a good one.
std::vector<SignatureCheck> most_telling_first(std::vector<SignatureCheck> checks);

// Writes the checks as an array, in the order given.
void write_signature_checks(JsonWriter& json, std::span<const SignatureCheck> checks);

std::string key_descriptions_json(std::span<const KeyDescription> keys);

}  // namespace tarnvell::core
