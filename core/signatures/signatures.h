// Who signed a checksum list or a file, and is it intact: the signature files found beside it by
// name, checked against the keys the user trusts. OpenPGP goes through GPGME (which runs gpg);
// signify and minisign are read here and their Ed25519 signatures checked with OpenSSL.
//
// Threads: every function blocks its calling thread (a worker, never the page's) and may be
// called from several workers at once; each gpg run has a GnuPG home of its own. A check stops
// when CheckStop says so (see there for what becomes of a gpg process then). GPGME sets SIGPIPE
// to be ignored when it is at its default, so that a gpg that ends early cannot end the program.
//
// Keys: a key counts as trusted by being in one of the keyrings of KeySources; gpg's web of trust
// is not asked. The user's own GnuPG home is never opened by gpg nor written: the bytes of its
// keyring files (the keybox, else the old keyring; and gpgv's trusted keys) are copied into a
// scratch home made for each check (0700, removed afterwards), as are Tarnvell's keyring and,
// when the setting is on, the system's keyrings; gpg reads the copies. That home's gpg.conf turns
// off the agent's start, the network helper (dirmngr), key retrieval, keys carried inside a
// signature and key location beyond the local keyrings, so no check ever fetches a key, talks to
// a server or trusts a key the signer brought along. Tarnvell's keyring is a GnuPG home of its
// own, made 0700 when a key is first added.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarnvell/result.h"

namespace tarnvell::core {

enum class SignatureKind : std::uint8_t {
  openpgp_detached,      // X.asc, X.gpg, X.sig, X.sign beside X, armoured or binary
  openpgp_clear_signed,  // the list itself, its text inside a clear-signed block
  signify,               // X.sig by signify beside X, or a signify file that embeds its list
  minisign,              // X.minisig
};

enum class SignatureState : std::uint8_t {
  good,               // intact, by a key of the user's keyrings
  bad,                // the signed bytes changed after signing, or the signature is over others
  unknown_key,        // made by a key none of the keyrings holds: its fingerprint or key id
  expired_key,        // intact, but the key has expired
  revoked_key,        // intact, but the key has been revoked
  expired_signature,  // intact, but the signature itself has expired
  error,              // could not be checked: `error` says why, in the system's words
  cancelled,          // the caller stopped it
};

struct SignatureCheck {
  SignatureKind kind = SignatureKind::openpgp_detached;
  SignatureState state = SignatureState::error;
  std::string signature_path;  // the file that holds the signature
  std::string signed_path;     // the file whose bytes it covers (the same for the embedding forms)
  // OpenPGP: the key's primary user id, "Name <email>". signify and minisign: the untrusted
  // comment of the public key file that matched (their keys carry no name).
  std::string signer;
  // OpenPGP: the primary key's full fingerprint, 40 capital hexadecimal digits; when the key is
  // unknown, what the signature names (its issuer's fingerprint, or only a 16-digit key id).
  // signify and minisign: the key id, 16 digits as minisign prints it.
  std::string fingerprint;
  std::int64_t created = 0;     // when it was signed, seconds since 1970; 0 when unknown (signify)
  std::string key_path;         // signify and minisign: the public key file that matched
  std::string trusted_comment;  // minisign: the comment its global signature covers
  // A clear-signed list with text before or after its signed block: that text was ignored.
  bool text_outside_ignored = false;
  // The list that the clear-signed and the embedding signify forms hold. Set whenever it could
  // be read; its digests confirm nothing unless the state is good.
  std::optional<std::string> signed_text;
  std::string error;
  // OpenPGP may put several signatures in one file. The one told above is the most telling: a bad
  // one before a good one, a good one before a key's trouble, an unknown key last.
  std::size_t signature_count = 1;
};

// How much a state matters to the user, the lower the more: a bad signature before a good one,
// a good one before a key's trouble, an unknown key and a check that failed last. Orders the
// signatures of one file and the signature files of one list alike.
int signature_weight(SignatureState state) noexcept;

// Where the keys are. The paths are byte strings; an empty one names nothing.
struct KeySources {
  std::string user_gnupg_home;  // read only (copied), e.g. ~/.gnupg
  std::string own_keyring;      // Tarnvell's: a GnuPG home, and signify/ with added Ed25519 keys
  // The *.gpg and *.kbx keyrings in system_keyring_dir, but a distribution's retired keys
  // (*removed-keys*).
  bool system_keyrings = false;
  std::string system_keyring_dir = "/usr/share/keyrings";
  // signify and minisign public keys: the files the user picked, then every *.pub of the folder.
  std::vector<std::string> ed25519_key_files;
  std::string ed25519_key_dir = "/etc/signify";
  // The gpg program GPGME runs; empty for GPGME's default. Tests put a stand-in here.
  std::string gpg_program;
};

// The user's GnuPG home ($GNUPGHOME, else ~/.gnupg), `own_keyring` and the setting.
KeySources user_key_sources(std::string own_keyring, bool system_keyrings);

// Tarnvell's keyring in the user's data folder: $XDG_DATA_HOME (else ~/.local/share) /
// `app_identifier` / keyring.
std::string own_keyring_path(std::string_view app_identifier);

// When a check gives up. `cancelled` is polled on the checking thread at least every
// CHECK_POLL_INTERVAL; a gpg run that neither reads nor answers for `quiet_limit` is given up as
// an error. Either way GPGME closes its pipes to gpg and returns at once; gpg, which GPGME starts
// detached (init reaps it), then ends at its next read or status line, and nothing waits for it.
struct CheckStop {
  std::function<bool()> cancelled;
  std::chrono::milliseconds quiet_limit{20000};
};

inline constexpr std::chrono::milliseconds CHECK_POLL_INTERVAL{100};

// At most this many candidates; a signature file larger than SIGNATURE_FILE_LIMIT, a signed list
// read whole larger than SIGNED_TEXT_LIMIT, or a file signed whole by Ed25519 (signify, minisign's
// "Ed") larger than WHOLE_MESSAGE_LIMIT is not read. A file OpenPGP or minisign's "ED" signs is
// streamed, whatever its size.
inline constexpr std::size_t SIGNATURE_CANDIDATES = 6;
inline constexpr std::size_t SIGNATURE_FILE_LIMIT = 1u << 20;
inline constexpr std::size_t SIGNED_TEXT_LIMIT = 64u << 20;
inline constexpr std::size_t WHOLE_MESSAGE_LIMIT = 64u << 20;

struct SignatureFile {
  std::string path;
  SignatureKind kind = SignatureKind::openpgp_detached;

  bool operator==(const SignatureFile&) const = default;
};

// The signatures of the file at `path` (bytes): the file itself when it is clear-signed or a
// signify file with its list inside, then X.asc, X.gpg, X.sig, X.sign and X.minisig beside it.
// Only regular files of bounded size count; a FIFO, a device or a huge file is passed over at
// once (opened without blocking, never read). The kind of X.sig and the others is told by their
// first bytes. Reads the file system.
std::vector<SignatureFile> find_signature_files(const std::string& path);

// Checks one signature against the file it covers (for the embedding forms, `signed_path` is the
// signature file itself; a signify file beside X that embeds a text must embed X's bytes).
SignatureCheck check_signature(const SignatureFile& file, const std::string& signed_path,
                               const KeySources& keys, const CheckStop& stop);

// find_signature_files, then check_signature for each: what the page shows beside a list or file.
std::vector<SignatureCheck> check_signatures(const std::string& path, const KeySources& keys,
                                             const CheckStop& stop);

enum class KeyFormat : std::uint8_t { openpgp, signify, minisign };

struct KeyDescription {
  KeyFormat format = KeyFormat::openpgp;
  // OpenPGP: the primary key's 40-digit fingerprint; signify and minisign: the key id.
  std::string fingerprint;
  // OpenPGP: the user ids, "Name <email>"; signify and minisign: the untrusted comment.
  std::vector<std::string> user_ids;
  std::int64_t created = 0;
  std::int64_t expires = 0;  // 0: never
  bool expired = false;
  bool revoked = false;
  std::string public_key;  // signify and minisign: the base64 line
  // OpenPGP: the subkeys' fingerprints. A signature names the (sub)key that made it, so these
  // tell whether the file holds the key an unknown signature asks for.
  std::vector<std::string> subkeys;

  bool operator==(const KeyDescription&) const = default;
};

// At most this many bytes of a key file are read.
inline constexpr std::size_t KEY_FILE_LIMIT = 16u << 20;

// What the key file at `path` (.asc, .gpg, .pub; armoured or binary OpenPGP, or a signify or
// minisign public key) holds, without adding it anywhere. A file with an OpenPGP secret key is
// refused: the user should pick the public one.
Result<std::vector<KeyDescription>> describe_key_file(const std::string& path,
                                                      const KeySources& keys,
                                                      const CheckStop& stop);

// Adds the keys of the file at `path` to Tarnvell's keyring (keys.own_keyring, made 0700 when
// missing), when they are still exactly those of `confirmed_fingerprints` (what describe_key_file
// showed the user); a file changed in between is refused. Answers what was added.
Result<std::vector<KeyDescription>> add_key_file(
    const std::string& path, const std::vector<std::string>& confirmed_fingerprints,
    const KeySources& keys, const CheckStop& stop);

// The keys added to Tarnvell's keyring (keys.own_keyring), OpenPGP first, each described as
// describe_key_file describes it; none while no key was ever added (the keyring is not made).
Result<std::vector<KeyDescription>> list_own_keys(const KeySources& keys, const CheckStop& stop);

// Removes the key with this fingerprint (OpenPGP: the primary key's 40 digits; signify and
// minisign: the key id; any case, spaces allowed) from Tarnvell's keyring. A key that is not
// there is an error: the list the user chose it from is out of date. The user's and the system's
// keyrings are never touched.
Result<void> remove_own_key(std::string_view fingerprint, const KeySources& keys,
                            const CheckStop& stop);

}  // namespace tarnvell::core
