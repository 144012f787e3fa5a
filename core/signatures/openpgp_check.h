// The OpenPGP half of the signature checks, through GPGME: a detached or clear-signed signature
// verified in a scratch GnuPG home that holds copies of the trusted keyrings, and key files read
// or added. Each gpg run is driven by a poll loop of our own on the calling thread, so that a
// cancel or a silent gpg ends it (signatures.h says what becomes of gpg). Safe from any thread:
// each call has its own contexts and home.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/signatures/signatures.h"
#include "tarnvell/result.h"

namespace tarnvell::core {

// `signature` holds the signature file's bytes (for the clear-signed form, the whole list).
SignatureCheck check_openpgp(const SignatureFile& file, std::string_view signature,
                             const std::string& signed_path, const KeySources& keys,
                             const CheckStop& stop);

Result<std::vector<KeyDescription>> describe_openpgp_keys(std::string_view bytes,
                                                          const KeySources& keys,
                                                          const CheckStop& stop);

// The keys of keys.own_keyring; none when it was never made.
Result<std::vector<KeyDescription>> list_own_openpgp_keys(const KeySources& keys,
                                                          const CheckStop& stop);

// Deletes the key whose primary fingerprint is `fingerprint` (40 capital digits) from
// keys.own_keyring; false when it holds no such key.
Result<bool> remove_own_openpgp_key(const std::string& fingerprint, const KeySources& keys,
                                    const CheckStop& stop);

// Imports `bytes` into keys.own_keyring, made 0700 when missing.
Result<void> add_openpgp_keys(std::string_view bytes, const KeySources& keys,
                              const CheckStop& stop);

}  // namespace tarnvell::core
