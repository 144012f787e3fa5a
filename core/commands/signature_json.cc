/*
 * Turns signature checks and key descriptions into the page's JSON. Enums map to fixed
 * identifiers, paths go through encode_page_path, and free text such as signers, fingerprints and
 * comments goes through to_valid_utf8. most_telling_first reorders checks by signature_weight
 * before they are written. write_signature_checks appends to a caller's writer so its array can
 * sit inside a larger object. key_descriptions_json builds a standalone array.
 */
#include "core/commands/signature_json.h"

#include <algorithm>
#include <cstdint>

#include "tarnvell/page_path.h"
#include "tarnvell/utf8_text.h"

namespace tarnvell::core {
namespace {

std::string_view kind_id(SignatureKind kind) {
  switch (kind) {
    case SignatureKind::openpgp_detached:
      return "openpgpDetached";
    case SignatureKind::openpgp_clear_signed:
      return "openpgpClearSigned";
    case SignatureKind::signify:
      return "signify";
    case SignatureKind::minisign:
      return "minisign";
  }
  // This is reached only for a value outside the listed enumerators. It falls back to the first
  // kind, so the function never ends without a value.
  return "openpgpDetached";
}

std::string_view format_id(KeyFormat format) {
  switch (format) {
    case KeyFormat::openpgp:
      return "openpgp";
    case KeyFormat::signify:
      return "signify";
    case KeyFormat::minisign:
      return "minisign";
  }
  return "openpgp";
}

// Times before 1970 do not occur in keys worth showing; they read as unknown.
std::uint64_t seconds(std::int64_t value) {
  // Example: -5 and 0 both write 0, which the page reads as unknown, or as never for expires.
  // 86400 passes through unchanged.
  return value > 0 ? static_cast<std::uint64_t>(value) : 0;
}

}  // namespace

std::string_view signature_state_id(SignatureState state) noexcept {
  switch (state) {
    case SignatureState::good:
      return "good";
    case SignatureState::bad:
      return "bad";
    case SignatureState::unknown_key:
      return "unknownKey";
    case SignatureState::expired_key:
      return "expiredKey";
    case SignatureState::revoked_key:
      return "revokedKey";
    case SignatureState::expired_signature:
      return "expiredSignature";
    case SignatureState::error:
      return "error";
    case SignatureState::cancelled:
      return "cancelled";
  }
  return "error";
}

// stable_sort puts lower weights first, and checks of equal weight keep the order check_signatures
// gave them.
std::vector<SignatureCheck> most_telling_first(std::vector<SignatureCheck> checks) {
  std::stable_sort(checks.begin(), checks.end(),
                   [](const SignatureCheck& a, const SignatureCheck& b) {
                     return signature_weight(a.state) < signature_weight(b.state);
                   });
  return checks;
}

void write_signature_checks(JsonWriter& json, std::span<const SignatureCheck> checks) {
  json.begin_array();
  for (const SignatureCheck& check : checks) {
    json.begin_object();
    json.key("kind").string(kind_id(check.kind));
    json.key("state").string(signature_state_id(check.state));
    json.key("signaturePath").string(encode_page_path(check.signature_path));
    json.key("signedPath").string(encode_page_path(check.signed_path));
    json.key("signer").string(to_valid_utf8(check.signer));
    json.key("fingerprint").string(to_valid_utf8(check.fingerprint));
    json.key("created").number(seconds(check.created));
    json.key("signatureCount").number(check.signature_count);
    // Optional members are written only when set. A check without them carries no such key, rather
    // than false or an empty string.
    if (check.text_outside_ignored) {
      json.key("textOutsideIgnored").boolean(true);
    }
    if (!check.key_path.empty()) {
      json.key("keyPath").string(encode_page_path(check.key_path));
    }
    if (!check.trusted_comment.empty()) {
      json.key("trustedComment").string(to_valid_utf8(check.trusted_comment));
    }
    // The error text is written for the error state only; an error text left on a check in any
    // other state is dropped.
    if (check.state == SignatureState::error) {
      json.key("error").string(to_valid_utf8(check.error));
    }
    json.end_object();
  }
  json.end_array();
}

std::string key_descriptions_json(std::span<const KeyDescription> keys) {
  JsonWriter json;
  json.begin_array();
  for (const KeyDescription& key : keys) {
    json.begin_object();
    json.key("format").string(format_id(key.format));
    json.key("fingerprint").string(to_valid_utf8(key.fingerprint));
    json.key("userIds").begin_array();
    for (const std::string& user_id : key.user_ids) {
      json.string(to_valid_utf8(user_id));
    }
    json.end_array();
    json.key("subkeys").begin_array();
    for (const std::string& subkey : key.subkeys) {
      json.string(to_valid_utf8(subkey));
    }
    json.end_array();
    // Both times pass through seconds, so an expires of 0 or below is written as 0, the format's
    // "never".
    json.key("created").number(seconds(key.created));
    json.key("expires").number(seconds(key.expires));
    json.key("expired").boolean(key.expired);
    json.key("revoked").boolean(key.revoked);
    json.end_object();
  }
  json.end_array();
  return json.take();
}

}  // namespace tarnvell::core
