/*
 * Checks signify and minisign Ed25519 signatures and keeps Tarnvell's own signify keyring. A check
 * parses the signature and finds the key with a matching id among the caller's key files, the
 * keyring's signify folder and a system key folder. It then gets the signed bytes (read whole,
 * embedded, or a streamed BLAKE2b-512 for prehashed minisign) and verifies them with OpenSSL.
 * Reads consult the stop callback between 1 MiB pieces. Each outcome is a SignatureCheck whose
 * state is good, bad, unknown_key, cancelled or error.
 */
#include "core/signatures/ed25519_check.h"

#include <dirent.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include "core/signatures/signature_io.h"
#include "tarnvell/os_error.h"

namespace tarnvell::core {
namespace {

// A public key file is two short lines.
constexpr std::size_t KEY_FILE_BYTES = 4096;
// At most this many key files are opened for one signature, and a key folder is looked at no
// further than KEY_FOLDER_SCAN entries.
constexpr std::size_t KEY_FILES_OPENED = 64;
// With 1000 .pub files in a folder, only its first 256 directory entries are looked at, and at
// most 64 files in all are tried across every source.
constexpr std::size_t KEY_FOLDER_SCAN = 256;
// Files are read in pieces of this size, with a look at the stop rule between them.
constexpr std::size_t PIECE = 1u << 20;

// Deleters that let unique_ptr free OpenSSL objects with OpenSSL's own free functions.
struct PkeyRelease {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};

struct MdRelease {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// Lists the .pub files among the folder's first KEY_FOLDER_SCAN entries; ".", ".." and other
// entries use up that count too. A missing or unreadable folder gives an empty list.
std::vector<std::string> public_key_files(const std::string& folder) {
  std::vector<std::string> found;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    return found;
  }
  for (std::size_t seen = 0; seen < KEY_FOLDER_SCAN; ++seen) {
    const dirent* item = ::readdir(dir);
    if (item == nullptr) {
      break;
    }
    const std::string_view name = item->d_name;
    if (name.ends_with(".pub")) {
      found.push_back(join_path(folder, name));
    }
  }
  ::closedir(dir);
  // Sorted, so the order keys are tried in does not depend on the order readdir returns entries.
  std::sort(found.begin(), found.end());
  return found;
}

// A key together with the file it came from, so a check can report which file vouched.
struct FoundKey {
  Ed25519PublicKey key;
  std::string path;
};

// The key with this id among the user's picks, Tarnvell's keyring and the system's key folder,
// in that order. Key ids are what both formats match keys by; a comment is never trusted for it.
std::optional<FoundKey> find_key(const KeyId& id, const KeySources& keys) {
  // The caller's picks go first, so a picked file with a matching id wins over any keyring or
  // system file.
  std::vector<std::string> files = keys.ed25519_key_files;
  if (!keys.own_keyring.empty()) {
    for (std::string& file : public_key_files(join_path(keys.own_keyring, "signify"))) {
      files.push_back(std::move(file));
    }
  }
  if (!keys.ed25519_key_dir.empty()) {
    for (std::string& file : public_key_files(keys.ed25519_key_dir)) {
      files.push_back(std::move(file));
    }
  }
  std::size_t opened = 0;
  for (const std::string& file : files) {
    // Counts every file tried, including ones that fail to read or hold another id, so the 65th
    // file is never opened.
    if (++opened > KEY_FILES_OPENED) {
      break;
    }
    // A file read_regular refuses is skipped rather than failing the check, as is one that does
    // not parse as a key.
    auto bytes = read_regular(file, KEY_FILE_BYTES);
    if (!bytes) {
      continue;
    }
    auto key = read_ed25519_public_key(*bytes);
    if (key && key->key_id == id) {
      return FoundKey{std::move(*key), file};
    }
  }
  return std::nullopt;
}

// An empty cancelled function means the check can never be stopped.
bool stopped(const CheckStop& stop) { return stop.cancelled && stop.cancelled(); }

// The file's bytes, read a piece at a time; nullopt when the caller stopped it.
Result<std::optional<std::string>> read_whole(const std::string& path, std::size_t limit,
                                              const CheckStop& stop) {
  auto opened = open_regular(path, limit);
  if (!opened) {
    return fail(opened.error());
  }
  std::string bytes;
  for (;;) {
    if (stopped(stop)) {
      return std::optional<std::string>();
    }
    auto piece = read_piece(opened->fd.get(), PIECE);
    if (!piece) {
      return fail(piece.error());
    }
    // An empty piece is taken as end of file, and the bytes gathered so far are the message.
    if (piece->empty()) {
      return std::optional<std::string>(std::move(bytes));
    }
    // Checked per piece: with a 1 MiB limit and full 1 MiB pieces, a 3 MiB file fails on its
    // second piece.
    if (bytes.size() + piece->size() > limit) {
      return fail("Larger than " + std::to_string(limit) + " bytes");
    }
    bytes += *piece;
  }
}

// The BLAKE2b-512 of the file, streamed; nullopt when the caller stopped it.
Result<std::optional<std::string>> blake2b_of(const std::string& path, const CheckStop& stop) {
  // No size limit, since only the digest state is kept in memory however large the file is.
  auto opened = open_regular(path, UINT64_MAX);
  if (!opened) {
    return fail(opened.error());
  }
  const std::unique_ptr<EVP_MD_CTX, MdRelease> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), EVP_blake2b512(), nullptr) != 1) {
    // Clears OpenSSL's error queue so a missing BLAKE2b leaves no stale error for later calls on
    // this thread.
    ERR_clear_error();
    return fail("BLAKE2b-512 is not available");
  }
  for (;;) {
    if (stopped(stop)) {
      return std::optional<std::string>();
    }
    auto piece = read_piece(opened->fd.get(), PIECE);
    if (!piece) {
      return fail(piece.error());
    }
    if (piece->empty()) {
      break;
    }
    EVP_DigestUpdate(context.get(), piece->data(), piece->size());
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  // digest has room for EVP_MAX_MD_SIZE bytes; for BLAKE2b-512 the size comes back as 64.
  EVP_DigestFinal_ex(context.get(), digest, &size);
  return std::optional<std::string>(std::string(reinterpret_cast<const char*>(digest), size));
}

// Every check starts with its kind and both paths set, so even a failed check names the files it
// was about.
SignatureCheck started(const SignatureFile& file, const std::string& signed_path) {
  SignatureCheck check;
  check.kind = file.kind;
  check.signature_path = file.path;
  check.signed_path = signed_path;
  return check;
}

SignatureCheck failed(SignatureCheck check, std::string why) {
  check.state = SignatureState::error;
  check.error = std::move(why);
  return check;
}

}  // namespace

bool ed25519_verifies(const Ed25519Key& key, const Ed25519Signature& signature,
                      std::string_view message) {
  // If OpenSSL refuses the key or cannot make a context, `good` is false: a setup failure reads as
  // a bad signature, never as an error.
  const std::unique_ptr<EVP_PKEY, PkeyRelease> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()));
  const std::unique_ptr<EVP_MD_CTX, MdRelease> context(EVP_MD_CTX_new());
  // Ed25519 hashes inside the signature scheme: no digest is named.
  const bool good =
      pkey && context &&
      EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) == 1 &&
      EVP_DigestVerify(context.get(), signature.data(), signature.size(),
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
  // A refusal leaves its reason in this thread's error queue; nobody reads it.
  ERR_clear_error();
  return good;
}

SignatureCheck check_signify(const SignatureFile& file, std::string_view signature,
                             const std::string& signed_path, const KeySources& keys,
                             const CheckStop& stop) {
  SignatureCheck check = started(file, signed_path);
  auto parsed = read_signify_signature(signature);
  if (!parsed) {
    return failed(std::move(check), parsed.error());
  }
  // Recorded before the key search, so an unknown_key result still shows which key id signed.
  check.fingerprint = key_id_text(parsed->key_id);
  // Everything from embedded_at on is the embedded message; an empty remainder means the signature
  // covers a separate file.
  const std::string_view embedded = signature.substr(parsed->embedded_at);
  if (!embedded.empty()) {
    check.signed_text = std::string(embedded);
  }
  auto found = find_key(parsed->key_id, keys);
  if (!found) {
    check.state = SignatureState::unknown_key;
    return check;
  }
  check.signer = found->key.comment;
  check.key_path = found->path;

  bool good = false;
  if (embedded.empty()) {
    // With nothing embedded, the signature must cover another file; checking the signature file
    // against itself is refused.
    if (signed_path == file.path) {
      return failed(std::move(check), "The signify file holds no signed text");
    }
    auto read = read_whole(signed_path, WHOLE_MESSAGE_LIMIT, stop);
    if (!read) {
      return failed(std::move(check), read.error());
    }
    if (!*read) {
      check.state = SignatureState::cancelled;
      return check;
    }
    good = ed25519_verifies(found->key.key, parsed->signature, **read);
  } else {
    good = ed25519_verifies(found->key.key, parsed->signature, embedded);
    if (good && signed_path != file.path) {
      // Beside a list, a signify file that embeds a text vouches for the list only when the
      // list is that text.
      auto beside = read_whole(signed_path, SIGNED_TEXT_LIMIT, stop);
      if (!beside) {
        return failed(std::move(check), beside.error());
      }
      if (!*beside) {
        check.state = SignatureState::cancelled;
        return check;
      }
      // Byte-for-byte equality: a list that differs from the embedded text only by a trailing
      // newline counts as bad.
      good = **beside == embedded;
    }
  }
  check.state = good ? SignatureState::good : SignatureState::bad;
  return check;
}

SignatureCheck check_minisign(const SignatureFile& file, std::string_view signature,
                              const std::string& signed_path, const KeySources& keys,
                              const CheckStop& stop) {
  SignatureCheck check = started(file, signed_path);
  auto parsed = read_minisign_signature(signature);
  if (!parsed) {
    return failed(std::move(check), parsed.error());
  }
  check.fingerprint = key_id_text(parsed->key_id);
  check.trusted_comment = parsed->trusted_comment;
  // A signature without a readable timestamp records 0 as its creation time.
  check.created = parsed->timestamp().value_or(0);
  auto found = find_key(parsed->key_id, keys);
  if (!found) {
    check.state = SignatureState::unknown_key;
    return check;
  }
  check.signer = found->key.comment;
  check.key_path = found->path;

  // A prehashed signature covers the file's BLAKE2b-512 digest, so the file is streamed without a
  // size limit; otherwise the whole file must fit in WHOLE_MESSAGE_LIMIT.
  auto message = parsed->prehashed ? blake2b_of(signed_path, stop)
                                   : read_whole(signed_path, WHOLE_MESSAGE_LIMIT, stop);
  if (!message) {
    return failed(std::move(check), message.error());
  }
  if (!*message) {
    check.state = SignatureState::cancelled;
    return check;
  }
  // The trusted comment (with the signing time) is part of what is vouched for: a signature
  // whose comment was changed is as bad as one over other bytes.
  const bool good =
      ed25519_verifies(found->key.key, parsed->signature, **message) &&
      ed25519_verifies(found->key.key, parsed->global_signature, parsed->global_message());
  check.state = good ? SignatureState::good : SignatureState::bad;
  return check;
}

KeyDescription describe_ed25519_key(const Ed25519PublicKey& key) {
  KeyDescription description;
  // Decided from the comment text alone: only a comment starting with "minisign public key" marks
  // minisign, and anything else, including an empty comment, is listed as signify.
  description.format =
      key.comment.starts_with("minisign public key") ? KeyFormat::minisign : KeyFormat::signify;
  description.fingerprint = key_id_text(key.key_id);
  description.user_ids = {key.comment};
  description.public_key = key.encoded;
  return description;
}

Result<void> add_ed25519_key(const Ed25519PublicKey& key, const KeySources& keys) {
  if (keys.own_keyring.empty()) {
    return fail("No keyring to add the key to");
  }
  const std::string folder = join_path(keys.own_keyring, "signify");
  // The keyring folder is made before its signify folder inside it, both owner-only (0700).
  if (auto made = make_folder(keys.own_keyring, 0700); !made) {
    return fail("The keyring folder cannot be made: " + made.error());
  }
  if (auto made = make_folder(folder, 0700); !made) {
    return fail("The keyring folder cannot be made: " + made.error());
  }
  // The untrusted comment line and encoded key form the two-line layout read_ed25519_public_key
  // reads back. The file is named by key id, so adding the same key twice writes the same file
  // name.
  const std::string text = "untrusted comment: " + key.comment + "\n" + key.encoded + "\n";
  if (auto written =
          write_replacing(join_path(folder, key_id_text(key.key_id) + ".pub"), text, 0600);
      !written) {
    return fail("The keyring cannot be written: " + written.error());
  }
  return {};
}

std::vector<KeyDescription> list_own_ed25519_keys(const KeySources& keys) {
  std::vector<KeyDescription> descriptions;
  if (keys.own_keyring.empty()) {
    return descriptions;
  }
  // Files that cannot be read or parsed are skipped silently, so the list shows only keys that
  // read back.
  for (const std::string& file : public_key_files(join_path(keys.own_keyring, "signify"))) {
    auto bytes = read_regular(file, KEY_FILE_BYTES);
    if (!bytes) {
      continue;
    }
    if (auto key = read_ed25519_public_key(*bytes)) {
      descriptions.push_back(describe_ed25519_key(*key));
    }
  }
  return descriptions;
}

Result<bool> remove_own_ed25519_key(const std::string& key_id, const KeySources& keys) {
  if (keys.own_keyring.empty()) {
    // With no keyring there is nothing to remove, which is reported as false rather than as an
    // error.
    return false;
  }
  // By the key each file holds, not by its name: the name is only how add_ed25519_key wrote it.
  for (const std::string& file : public_key_files(join_path(keys.own_keyring, "signify"))) {
    auto bytes = read_regular(file, KEY_FILE_BYTES);
    if (!bytes) {
      continue;
    }
    auto key = read_ed25519_public_key(*bytes);
    if (!key || key_id_text(key->key_id) != key_id) {
      continue;
    }
    // Only the first file, in sorted order, that holds the id is removed; the method returns true
    // right after it.
    if (::unlink(file.c_str()) != 0) {
      return fail("The key cannot be removed: " + os_error_text(errno));
    }
    return true;
  }
  return false;
}

}  // namespace tarnvell::core
