/*
 * Finds the signature files for a given file and hands each one to the signify, minisign or
 * OpenPGP checker. The same split is used to manage the user's own keyring. find_signature_files
 * first sniffs the file itself for an embedded signature, then tries each known extension beside
 * it, telling the kinds apart from the first 64 KiB. check_signature reads the whole signature
 * within a limit that depends on whether it carries signed text. For a clear-signed copy beside a
 * list, it also compares the signed text with the list. Key files are described, and are only
 * added when their fingerprints match the confirmed ones.
 */
#include "core/signatures/signatures.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>

#include "core/signatures/ed25519_check.h"
#include "core/signatures/openpgp_check.h"
#include "core/signatures/signature_formats.h"
#include "core/signatures/signature_io.h"

namespace tarnvell::core {
namespace {

// Signature files beside X, by the names release pages give them.
constexpr std::array<std::string_view, 5> SIGNATURE_EXTENSIONS{".asc", ".gpg", ".sig", ".sign",
                                                               ".minisig"};
// The kind of a file is told by this much of its beginning.
constexpr std::size_t SNIFF_BYTES = 64u << 10;

constexpr std::string_view UNTRUSTED = "untrusted comment:";

// The first bytes of a regular file of at most `limit` bytes, and its size.
std::optional<std::pair<std::string, std::uint64_t>> head_of(const std::string& path,
                                                             std::uint64_t limit) {
  auto opened = open_regular(path, limit);
  if (!opened) {
    return std::nullopt;
  }
  // Only the head is read; the size returned is the whole file's size from fstat.
  auto head = read_piece(opened->fd.get(), SNIFF_BYTES);
  if (!head) {
    return std::nullopt;
  }
  return std::make_pair(std::move(*head), opened->size);
}

// A minisign file also begins with "untrusted comment:" and its first two lines parse as signify
// when its algorithm is "Ed". A successful minisign parse therefore rules the file out first. A
// signify file counts as the file's own signature only when text follows its two lines
// (embedded_at < size).
std::optional<SignatureKind> own_signature(std::string_view head, std::uint64_t size) {
  if (holds_clear_signed_block(head)) {
    return SignatureKind::openpgp_clear_signed;
  }
  if (head.starts_with(UNTRUSTED) && !read_minisign_signature(head)) {
    auto signify = read_signify_signature(head);
    if (signify && signify->embedded_at < size) {
      return SignatureKind::signify;
    }
  }
  return std::nullopt;
}

// The ".minisig" extension decides the kind outright. Any other file starting with "untrusted
// comment:" is minisign when the four-line parse succeeds and signify otherwise, even when
// malformed. Clear-signed armour comes next, and everything else goes to OpenPGP as a detached
// signature.
SignatureKind beside_kind(std::string_view head, std::string_view extension) {
  if (extension == ".minisig") {
    return SignatureKind::minisign;
  }
  if (head.starts_with(UNTRUSTED)) {
    return read_minisign_signature(head) ? SignatureKind::minisign : SignatureKind::signify;
  }
  if (holds_clear_signed_block(head)) {
    return SignatureKind::openpgp_clear_signed;
  }
  return SignatureKind::openpgp_detached;
}

// Line ends aside, and the last line's end: how a clear-signed copy of a list may differ from
// the list and still be it.
std::string normalized_lines(std::string_view text) {
  // Every "\r\n" becomes "\n", a lone "\r" is kept, and a missing final "\n" is added. So "a\r\nb"
  // becomes "a\nb\n", and empty text stays empty.
  std::string out;
  out.reserve(text.size() + 1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      continue;
    }
    out.push_back(text[i]);
  }
  if (!out.empty() && out.back() != '\n') {
    out.push_back('\n');
  }
  return out;
}

// True for good and for the states naming an expired key, a revoked key or an expired signature. A
// bad, unknown-key, error or cancelled result skips check_signature's text comparison.
bool signature_intact(SignatureState state) {
  return state == SignatureState::good || state == SignatureState::expired_key ||
         state == SignatureState::revoked_key || state == SignatureState::expired_signature;
}

// Drops spaces and capitalises, so "ab12 cd34" becomes "AB12CD34". remove_own_key's length test
// relies on this form.
std::string fingerprint_key(std::string_view text) {
  std::string key;
  for (const char c : text) {
    if (c != ' ') {
      key.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
  }
  return key;
}

Result<std::vector<KeyDescription>> describe_key_bytes(std::string_view bytes,
                                                       const KeySources& keys,
                                                       const CheckStop& stop) {
  // Text starting with "untrusted comment:" is read as one signify or minisign Ed25519 key and
  // gives exactly one description; anything else is handed to GnuPG.
  if (bytes.starts_with(UNTRUSTED)) {
    auto key = read_ed25519_public_key(bytes);
    if (!key) {
      return fail(key.error());
    }
    return std::vector<KeyDescription>{describe_ed25519_key(*key)};
  }
  return describe_openpgp_keys(bytes, keys, stop);
}

}  // namespace

// Maps bad to 0, good to 1, then revoked key, expired key, expired signature and unknown key to
// 2–5. Error, cancelled and any value outside the enumerators fall through to 6.
int signature_weight(SignatureState state) noexcept {
  switch (state) {
    case SignatureState::bad:
      return 0;
    case SignatureState::good:
      return 1;
    case SignatureState::revoked_key:
      return 2;
    case SignatureState::expired_key:
      return 3;
    case SignatureState::expired_signature:
      return 4;
    case SignatureState::unknown_key:
      return 5;
    case SignatureState::error:
    case SignatureState::cancelled:
      break;
  }
  return 6;
}

// A non-empty GNUPGHOME wins, then $HOME/.gnupg. With neither set, user_gnupg_home keeps its
// default.
KeySources user_key_sources(std::string own_keyring, bool system_keyrings) {
  KeySources keys;
  const char* gnupg_home = std::getenv("GNUPGHOME");
  const char* home = std::getenv("HOME");
  if (gnupg_home != nullptr && *gnupg_home != '\0') {
    keys.user_gnupg_home = gnupg_home;
  } else if (home != nullptr && *home != '\0') {
    keys.user_gnupg_home = join_path(home, ".gnupg");
  }
  keys.own_keyring = std::move(own_keyring);
  keys.system_keyrings = system_keyrings;
  return keys;
}

// For example, with XDG_DATA_HOME unset, HOME "/home/u" and identifier "app", the result is
// "/home/u/.local/share/app/keyring". With neither variable usable, the result is empty.
std::string own_keyring_path(std::string_view app_identifier) {
  const char* data_home = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  std::string base;
  // The XDG rule: a relative value is to be ignored.
  if (data_home != nullptr && data_home[0] == '/') {
    base = data_home;
  } else if (home != nullptr && *home != '\0') {
    base = join_path(home, ".local/share");
  } else {
    return {};
  }
  return join_path(join_path(base, app_identifier), "keyring");
}

// The file itself is looked at first, within SIGNED_TEXT_LIMIT. Then the extensions are tried in
// their listed order. A candidate that cannot be opened as a regular file within its limit is
// skipped without an error.
std::vector<SignatureFile> find_signature_files(const std::string& path) {
  std::vector<SignatureFile> found;
  if (auto own = head_of(path, SIGNED_TEXT_LIMIT)) {
    if (auto kind = own_signature(own->first, own->second)) {
      found.push_back({path, *kind});
    }
  }
  for (const std::string_view extension : SIGNATURE_EXTENSIONS) {
    // The cap is checked before each extension, so the file's own signature counts toward
    // SIGNATURE_CANDIDATES.
    if (found.size() >= SIGNATURE_CANDIDATES) {
      break;
    }
    const std::string candidate = path + std::string(extension);
    if (auto head = head_of(candidate, SIGNATURE_FILE_LIMIT)) {
      found.push_back({candidate, beside_kind(head->first, extension)});
    }
  }
  return found;
}

SignatureCheck check_signature(const SignatureFile& file, const std::string& signed_path,
                               const KeySources& keys, const CheckStop& stop) {
  const bool holds_text =
      file.kind == SignatureKind::openpgp_clear_signed || file.kind == SignatureKind::signify;
  // Signify and clear-signed files carry the signed text, so they are read with the larger
  // SIGNED_TEXT_LIMIT. If that read fails, the result carries only the error and the file names.
  auto bytes = read_regular(file.path, holds_text ? SIGNED_TEXT_LIMIT : SIGNATURE_FILE_LIMIT);
  if (!bytes) {
    SignatureCheck check;
    check.kind = file.kind;
    check.signature_path = file.path;
    check.signed_path = signed_path;
    check.error = bytes.error();
    return check;
  }
  switch (file.kind) {
    case SignatureKind::signify:
      return check_signify(file, *bytes, signed_path, keys, stop);
    case SignatureKind::minisign:
      return check_minisign(file, *bytes, signed_path, keys, stop);
    case SignatureKind::openpgp_detached:
    case SignatureKind::openpgp_clear_signed:
      break;
  }
  SignatureCheck check = check_openpgp(file, *bytes, signed_path, keys, stop);
  // The comparison runs only when four things hold: the file is clear-signed, it is not the list
  // itself, GnuPG returned the signed text, and the state is intact. If the list cannot be read,
  // the state becomes error; if the normalized texts differ, it becomes bad. For example, a list
  // "a\nb" matches a signed text of "a\r\nb\r\n".
  if (file.kind == SignatureKind::openpgp_clear_signed && signed_path != file.path &&
      check.signed_text && signature_intact(check.state)) {
    // A clear-signed copy beside a list vouches for the list only when it is the same text.
    auto list = read_regular(signed_path, SIGNED_TEXT_LIMIT);
    if (!list) {
      check.state = SignatureState::error;
      check.error = list.error();
    } else if (normalized_lines(*list) != normalized_lines(*check.signed_text)) {
      check.state = SignatureState::bad;
    }
  }
  return check;
}

std::vector<SignatureCheck> check_signatures(const std::string& path, const KeySources& keys,
                                             const CheckStop& stop) {
  std::vector<SignatureCheck> checks;
  for (const SignatureFile& file : find_signature_files(path)) {
    checks.push_back(check_signature(file, path, keys, stop));
    // Stops after the first cancelled check; that check stays in the result and later files are
    // not checked.
    if (checks.back().state == SignatureState::cancelled) {
      break;
    }
  }
  return checks;
}

Result<std::vector<KeyDescription>> describe_key_file(const std::string& path,
                                                      const KeySources& keys,
                                                      const CheckStop& stop) {
  auto bytes = read_regular(path, KEY_FILE_LIMIT);
  if (!bytes) {
    return fail(bytes.error());
  }
  return describe_key_bytes(*bytes, keys, stop);
}

// Both fingerprint lists are normalized and sorted, and the confirmed list is deduplicated. So "AB
// CD" described matches confirmed {"abcd", "ABCD"}. Any key shown but not confirmed, or confirmed
// but not present, refuses the whole file.
Result<std::vector<KeyDescription>> add_key_file(
    const std::string& path, const std::vector<std::string>& confirmed_fingerprints,
    const KeySources& keys, const CheckStop& stop) {
  // Read once: what is described and what is added are the same bytes.
  auto bytes = read_regular(path, KEY_FILE_LIMIT);
  if (!bytes) {
    return fail(bytes.error());
  }
  auto described = describe_key_bytes(*bytes, keys, stop);
  if (!described) {
    return fail(described.error());
  }
  std::vector<std::string> have;
  for (const KeyDescription& key : *described) {
    have.push_back(fingerprint_key(key.fingerprint));
  }
  std::vector<std::string> confirmed;
  for (const std::string& fingerprint : confirmed_fingerprints) {
    confirmed.push_back(fingerprint_key(fingerprint));
  }
  std::sort(have.begin(), have.end());
  std::sort(confirmed.begin(), confirmed.end());
  confirmed.erase(std::unique(confirmed.begin(), confirmed.end()), confirmed.end());
  if (have != confirmed) {
    return fail("The key file is not the one that was shown: look at it again before adding it");
  }
  // The first description decides the format. Ed25519 bytes are parsed again to get the key
  // itself.
  if (described->front().format == KeyFormat::openpgp) {
    if (auto added = add_openpgp_keys(*bytes, keys, stop); !added) {
      return fail(added.error());
    }
  } else {
    auto key = read_ed25519_public_key(*bytes);
    if (!key) {
      return fail(key.error());
    }
    if (auto added = add_ed25519_key(*key, keys); !added) {
      return fail(added.error());
    }
  }
  return described;
}

// OpenPGP keys come first and their failure fails the whole listing; the Ed25519 keys are then
// appended.
Result<std::vector<KeyDescription>> list_own_keys(const KeySources& keys, const CheckStop& stop) {
  auto found = list_own_openpgp_keys(keys, stop);
  if (!found) {
    return fail(found.error());
  }
  for (KeyDescription& key : list_own_ed25519_keys(keys)) {
    found->push_back(std::move(key));
  }
  return found;
}

Result<void> remove_own_key(std::string_view fingerprint, const KeySources& keys,
                            const CheckStop& stop) {
  const std::string wanted = fingerprint_key(fingerprint);
  // The two kinds cannot be confused: an OpenPGP fingerprint has 40 digits, a key id 16.
  auto removed = wanted.size() == 16 ? remove_own_ed25519_key(wanted, keys)
                                     : remove_own_openpgp_key(wanted, keys, stop);
  if (!removed) {
    return fail(removed.error());
  }
  // The message shows the fingerprint as the caller gave it, not the normalized form.
  if (!*removed) {
    return fail("Tarnvell's keyring holds no key " + std::string(fingerprint));
  }
  return {};
}

}  // namespace tarnvell::core
