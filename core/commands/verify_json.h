// The JSON the verification sends the page: who signed the list, the list's entries and its
// unreadable lines, then the verdicts as they come, on the result channel; the answer with the
// counts and how each ambiguous digest length was settled. Paths travel in their page form.
// Stateless; safe from any thread.
//
//   {"kind":"listed","list":P,"folder":P,"offset":N,"entries":[{"line":N,"path":P,"expected":hex,
//      "format":"gnu"|"bsd"|"sfv"|"digest","source":"tag"|"name"|"length",
//      "lenient":true (only when read with a tolerance some tools lack),
//      "candidates":["SHA-256",...] (empty when Tarnvell does not compute it),
//      "unsupported":"XXH64" (only then: the algorithm as the list names it)}],
//      "unreadable":[{"line":N,"reason":"..."}]}
//   {"kind":"signatures","checks":[check...]} (signature_json.h; first, before the entries)
//   {"kind":"verdicts","rows":[{"index":N,"verdict":"ok"|"mismatch"|"missing"|"unreadable"|
//      "notRegular"|"unsupported","algorithm":"SHA-256" (for "unsupported" the list's name of it),
//      "actual":hex?,"reason":"..."?}]}
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "core/checksums/published_digest.h"
#include "core/checksums/verify_list.h"
#include "core/signatures/signatures.h"

namespace tarnvell::core {

std::string_view verdict_id(Verdict verdict) noexcept;

// The entries [offset, offset + count); the unreadable lines go with the first batch.
std::string verify_listed_json(const LoadedList& loaded, std::size_t offset, std::size_t count);

// The checks of the list's signatures, the most telling first.
std::string verify_signatures_json(std::span<const SignatureCheck> checks);

// The verdicts of `loaded`'s entries.
std::string verdicts_json(const LoadedList& loaded, std::span<const EntryVerdict> verdicts);

// {"status":"completed"|"cancelled","list","entries","unreadableLines","ok","mismatch","missing",
//  "unreadable","notRegular","unsupported","notChecked","totalBytes","elapsedMs",
//  "choices":[{"candidates":[...],"chosen":"BLAKE3","why":"matched"|"noneMatched"|"nothingToTry",
//              "line":N?,"path":P?}],
//  "signatures":[check...] (as sent first: both halves of the verdict, intact and from whom)}
std::string verify_answer(const LoadedList& loaded, const VerifySummary& summary,
                          std::span<const SignatureCheck> signatures = {});

// find_published_digest's answer: null, or
// {"hash","candidates":[...],"source","sourcePath","line"}.
std::string published_digest_json(const std::optional<PublishedDigest>& found);

}  // namespace tarnvell::core
