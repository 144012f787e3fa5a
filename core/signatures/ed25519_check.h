// The signify and minisign halves of the signature checks: the signature file read, its key found
// among the public key files of KeySources by key id, and the Ed25519 signature checked with
// OpenSSL (over the file's bytes, or over their BLAKE2b-512 for minisign's "ED"). Safe from any
// thread; reads the file system.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/signatures/signature_formats.h"
#include "core/signatures/signatures.h"
#include "tarnvell/result.h"

namespace tarnvell::core {

// Whether `signature` is the key's over `message`.
bool ed25519_verifies(const Ed25519Key& key, const Ed25519Signature& signature,
                      std::string_view message);

// `signature` holds the signature file's bytes.
SignatureCheck check_signify(const SignatureFile& file, std::string_view signature,
                             const std::string& signed_path, const KeySources& keys,
                             const CheckStop& stop);

SignatureCheck check_minisign(const SignatureFile& file, std::string_view signature,
                              const std::string& signed_path, const KeySources& keys,
                              const CheckStop& stop);

KeyDescription describe_ed25519_key(const Ed25519PublicKey& key);

// Writes the key to keys.own_keyring/signify/<key id>.pub, made 0700 when missing.
Result<void> add_ed25519_key(const Ed25519PublicKey& key, const KeySources& keys);

// The keys of keys.own_keyring/signify; a file that holds no key is passed over.
std::vector<KeyDescription> list_own_ed25519_keys(const KeySources& keys);

// Removes the file there that holds the key with this id (16 capital digits); false when none.
Result<bool> remove_own_ed25519_key(const std::string& key_id, const KeySources& keys);

}  // namespace tarnvell::core
