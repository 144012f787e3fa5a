// Checking a checksum list against the files it names: every entry gets one verdict (OK, mismatch,
// missing, unreadable, not a regular file, or unsupported when its algorithm is one Tarnvell does
// not compute). Names are relative to the list's folder, absolute names are taken as listed. Where
// the digest's length leaves several algorithms open, the candidates are tried on the first listed
// file that can be read and the one that matches is kept for all. The hashing is one run of the
// many-files task (its progress, its cancel): each distinct file is examined once and hashed once,
// with every algorithm its entries need, however often it is listed.
//
// verify_list blocks its calling thread (a blocking worker of the command layer) and calls its
// callbacks on that thread only, in order. A cancel keeps the verdicts already sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/checksums/checksum_list.h"
#include "hasher/cancel_token.h"
#include "hasher/catalogue.h"
#include "hasher/engine.h"
#include "hasher/hash_files.h"
#include "tarnvell/result.h"

namespace tarnvell::core {

// A list larger than this is refused rather than read into memory.
inline constexpr std::uint64_t LIST_SIZE_LIMIT = 256ull << 20;

struct LoadedList {
  std::string path;    // the list itself, absolute
  std::string folder;  // where its relative names start
  std::string name;    // its file name
  ChecksumList list;
};

// Reads and parses the list at `list_path` (bytes; a relative path starts at the working folder).
// Fails with the system's words when it cannot be read, when it is too large, and at once, before
// a byte is read, when it is no regular file (a pipe, a device, a kernel file such as
// /proc/kmsg). A cancel while the list is parsed answers nullopt.
Result<std::optional<LoadedList>> load_checksum_list(const std::string& list_path,
                                                     const hasher::CancelToken& token);

// Where the list at `list_path` is (its absolute path, folder and name), nothing read yet.
Result<LoadedList> locate_checksum_list(const std::string& list_path);

// Parses `text` as the located list: the text a file holds inside its signature (a clear-signed
// list's signed text, the list a signify file embeds), which alone counts as the list. A cancel
// answers nullopt.
Result<std::optional<LoadedList>> read_located_list(LoadedList located, std::string_view text,
                                                    const hasher::CancelToken& token);

// The path that opens an entry's file.
std::string entry_path(const LoadedList& loaded, const ListEntry& entry);

enum class Verdict : std::uint8_t { ok, mismatch, missing, unreadable, not_regular, unsupported };

struct EntryVerdict {
  std::size_t entry = 0;  // index in the list's entries
  Verdict verdict = Verdict::ok;
  // The one it was checked with; meaningless for `unsupported`, whose entry names its algorithm.
  hasher::HashAlgorithm algorithm = hasher::HashAlgorithm::sha256;
  std::string actual;  // the computed digest (OK and mismatch), lower case
  std::string reason;  // why the file could not be checked, in the system's words

  bool operator==(const EntryVerdict&) const = default;
};

enum class ChoiceReason : std::uint8_t {
  matched,         // one candidate gave the listed digest of the file tried
  none_matched,    // none did: the most used is kept, and that file is a mismatch
  nothing_to_try,  // no listed file of that length could be read
};

// How the algorithm of digests of one length was settled.
struct AlgorithmChoice {
  std::vector<hasher::HashAlgorithm> candidates;
  hasher::HashAlgorithm chosen = hasher::HashAlgorithm::sha256;
  ChoiceReason why = ChoiceReason::nothing_to_try;
  std::size_t entry = 0;  // the entry tried (matched, none_matched)

  bool operator==(const AlgorithmChoice&) const = default;
};

struct VerifyCounts {
  std::uint64_t ok = 0;
  std::uint64_t mismatch = 0;
  std::uint64_t missing = 0;
  std::uint64_t unreadable = 0;
  std::uint64_t not_regular = 0;
  std::uint64_t unsupported = 0;
  std::uint64_t not_checked = 0;  // entries a cancel left without a verdict

  bool operator==(const VerifyCounts&) const = default;
};

struct VerifySummary {
  VerifyCounts counts;
  std::vector<AlgorithmChoice> choices;
  std::uint64_t bytes = 0;  // hashed, each file once
  double elapsed_ms = 0.0;
  bool partial = false;  // cancelled
};

using VerdictsCallback = std::function<void(std::vector<EntryVerdict>&& verdicts)>;

// Callbacks that throw are ignored. Progress is the many-files task's over the distinct files to
// hash, its totals final from the first message. Verdicts go out in batches of a few thousand at
// most. A cancel is looked at while the files are examined as well as while they are hashed: a
// list of millions of names answers it within a second, its remaining entries not checked.
VerifySummary verify_list(const LoadedList& loaded, const hasher::CancelToken& token,
                          const hasher::FilesProgressCallback& on_progress,
                          const VerdictsCallback& on_verdicts,
                          const hasher::EngineSettings& settings = {});

}  // namespace tarnvell::core
