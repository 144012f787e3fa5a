// The bodies of the signature commands: check_file_signatures (who signed a chosen file, and the
// list its published digest comes from) and the keys of Tarnvell's own keyring: a key file
// described, then added, the keys listed, one removed. Tarnvell never fetches a key: the user
// picks a key file they downloaded, and sees what it holds before it is added.
//
// All block their thread (gpg runs, files are read): call them on a blocking worker, never on the
// main loop. A check's token is released on every path; the key commands stop when their
// document goes (still_wanted) or gpg falls silent.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/runtime/cancel_registry.h"
#include "core/runtime/release_on_exit.h"
#include "core/shell/command_call.h"
#include "core/signatures/signatures.h"
#include "tarnvell/result.h"

namespace tarnvell::core {

// The signatures beside the file at `file_path` (bytes) and, with `with_published`, those of the
// list or file that publishes its digest (published_digest.h), checked against `keys`. Each half
// goes out on `results` (may be null) as soon as it is known, the list's first, as
//   {"kind":"list","path":P,"source":"SHA256SUMS","checks":[check...]}  (only when one is found)
//   {"kind":"file","path":P,"checks":[check...]}
// and the answer holds both: {"status":"completed","file":{"path","checks"},
// "list":{"path","source","checks"}|null}, or {"status":"cancelled"}. Checks in the order of
// signature_json.h's most_telling_first.
Result<std::string> check_file_signatures(CancelRegistry& registry, const std::string& file_path,
                                          bool with_published, const KeySources& keys,
                                          std::uint64_t calc_id,
                                          std::shared_ptr<shell::Channel> results,
                                          const StillWanted& still_wanted = {});

// What the key file at `key_path` holds: [key...] (signature_json.h), nothing added.
Result<std::string> describe_key_answer(const std::string& key_path, const KeySources& keys,
                                        const StillWanted& still_wanted = {});

// Adds the keys of the file when they are still those of `fingerprints`; answers [key...] added.
Result<std::string> add_key_answer(const std::string& key_path,
                                   const std::vector<std::string>& fingerprints,
                                   const KeySources& keys, const StillWanted& still_wanted = {});

// The keys of Tarnvell's keyring: [key...], OpenPGP first.
Result<std::string> list_keys_answer(const KeySources& keys, const StillWanted& still_wanted = {});

// Removes one key from Tarnvell's keyring; answers null.
Result<std::string> remove_key_answer(const std::string& fingerprint, const KeySources& keys,
                                      const StillWanted& still_wanted = {});

}  // namespace tarnvell::core
