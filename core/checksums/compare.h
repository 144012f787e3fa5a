// Are these the same? Two files, two folders, or a folder and a checksum list, compared in one run
// of the many-files task (its progress, its cancel). A comparison never goes by dates, and a size
// is only a reason to read, never a verdict.
//
// Two files are read side by side: the engine hashes the left one, and each block it reads is
// compared with the same bytes of the right one before the engine hashes it. Identical files are
// read to their ends, and the digest they are named by is the left file's, computed from exactly
// the bytes the right one was found equal to; different files stop at the first block that
// differs. Two folders give every relative path one verdict. A path whose two files have the same
// size is read side by side the same way, with nothing hashed unless every digest is asked for;
// when they differ, both are hashed on their own so that both digests can be shown. The other files
// are hashed. A file on one side only whose content is under another name that is also on one side
// only has moved. A folder and a checksum
// list: the list's names are matched with the folder's files, and the files the list does not name
// are told too. A file that cannot be read is a failure on its side, never a difference.
//
// compare_* block the calling thread (a blocking worker of the command layer) and call their
// callbacks on that thread only, in order; callbacks that throw are ignored. A cancel keeps what
// was decided.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/checksums/verify_list.h"
#include "hasher/cancel_token.h"
#include "hasher/catalogue.h"
#include "hasher/engine.h"
#include "hasher/file_list.h"
#include "hasher/hash_files.h"
#include "tarnvell/result.h"

namespace tarnvell::core {

inline constexpr std::size_t NO_ENTRY = std::numeric_limits<std::size_t>::max();

enum class CompareMode : std::uint8_t { files, folders, list };

enum class CompareSide : std::uint8_t { left, right };

struct ComparePlan {
  CompareMode mode = CompareMode::files;
  std::string left;   // the folder, when compared with a list
  std::string right;  // the list, when compared with a folder
};

// What the two paths (bytes) name decides the comparison: two folders, a folder and a checksum list
// (in either order; the folder becomes the left side), and two paths of which neither is a folder
// are compared as files (a missing one is that comparison's failure). A folder beside anything else
// is refused in words.
Result<ComparePlan> plan_comparison(const std::string& left, const std::string& right);

enum class FilesVerdict : std::uint8_t { identical, different, failed };

struct FilesCompared {
  FilesVerdict verdict = FilesVerdict::failed;
  hasher::HashAlgorithm algorithm = hasher::HashAlgorithm::blake3;
  std::uint64_t left_size = 0;  // as examined
  std::uint64_t right_size = 0;
  std::string digest;  // identical: the digest of both, lower case
  // different: the offset of the first byte that differs, or the shorter file's size when it is
  // the start of the longer one
  std::uint64_t first_difference = 0;
  CompareSide side = CompareSide::left;  // failed: the side that could not be read
  std::string reason;                    // failed: why, as the engine says it
  std::uint64_t bytes = 0;               // read, both sides
  double elapsed_ms = 0.0;
  bool partial = false;  // cancelled before a verdict
};

// Progress is the many-files task's, with both files counted.
FilesCompared compare_files(const std::string& left, const std::string& right,
                            hasher::HashAlgorithm algorithm, const hasher::CancelToken& token,
                            const hasher::FilesProgressCallback& on_progress,
                            const hasher::EngineSettings& settings = {});

enum class CompareVerdict : std::uint8_t {
  same,
  different,
  only_left,
  only_right,
  moved,
  failed,
  skipped,  // not a regular file on a side
};

// A relative path, and where each side holds it.
struct ComparedEntry {
  std::size_t left = NO_ENTRY;   // in the left listing
  std::size_t right = NO_ENTRY;  // in the right listing, or the list's entries
};

struct CompareListing {
  CompareMode mode = CompareMode::folders;
  std::string left_root;   // the left folder, absolute
  std::string right_root;  // the right folder, or the list, absolute
  hasher::FileListing left;
  hasher::FileListing right;  // two folders
  LoadedList list;            // a folder and a list
  // By list entry: its name as seen from the folder, or empty for an entry another one of the
  // same name comes before.
  std::vector<std::string> list_names;
  std::vector<ComparedEntry> entries;  // in byte order of the path
  // What the files are hashed with: the comparison's algorithm, or every algorithm the list's
  // entries may be of.
  hasher::HashOptions options;
};

// The entry's relative path: the same on both sides.
const std::string& compared_path(const CompareListing& listing, const ComparedEntry& entry);

struct ComparedRow {
  std::size_t entry = 0;
  CompareVerdict verdict = CompareVerdict::same;
  hasher::HashAlgorithm algorithm = hasher::HashAlgorithm::blake3;  // of the digests
  std::string left_digest;  // lower case, when known; the list's digest on a list's side
  // Two files found the same side by side have the left one's digest, when it was computed.
  std::string right_digest;
  // different, read side by side: the offset of the first byte that differs
  std::optional<std::uint64_t> first_difference;
  std::size_t other = NO_ENTRY;          // moved: the entry its content is under on the other side
  CompareSide side = CompareSide::left;  // failed, skipped: the side it concerns
  std::string reason;                    // failed, skipped: why, in the system's words

  bool operator==(const ComparedRow&) const = default;
};

struct CompareCounts {
  std::uint64_t same = 0;
  std::uint64_t different = 0;
  std::uint64_t only_left = 0;
  std::uint64_t only_right = 0;
  std::uint64_t moved = 0;  // files moved: each counts once, though it has an entry on each side
  std::uint64_t failed = 0;
  std::uint64_t skipped = 0;
  std::uint64_t not_compared = 0;  // entries a cancel left without a verdict

  bool operator==(const CompareCounts&) const = default;
};

struct CompareSummary {
  CompareCounts counts;
  std::uint64_t bytes = 0;  // read, both sides
  double elapsed_ms = 0.0;
  bool partial = false;  // cancelled
};

using ComparedRowsCallback = std::function<void(std::vector<ComparedRow>&& rows)>;

struct CompareCallbacks {
  // Entries [offset, offset + count), new since the last call: always before any row that names
  // one of them, and at least once (count 0 for nothing to compare).
  std::function<void(const CompareListing& listing, std::size_t offset, std::size_t count)>
      on_listed;
  ComparedRowsCallback on_rows;
  // The many-files task's, with both files of a pair read side by side counted.
  hasher::FilesProgressCallback on_progress;
};

// Which files of two folders are hashed: those whose digests a verdict tells (files that differ,
// files on one side only), or every one, for a checksum list of either side. Two files of one name
// found the same byte for byte need no digest.
enum class FolderDigests : std::uint8_t { where_needed, every_file };

struct FoldersCompared {
  CompareListing listing;
  CompareSummary summary;
};

FoldersCompared compare_folders(const std::string& left, const std::string& right,
                                hasher::HashAlgorithm algorithm, FolderDigests digests,
                                const hasher::CancelToken& token, const CompareCallbacks& callbacks,
                                const hasher::EngineSettings& settings = {});

// The list's names are looked for where the list lies, as a verification reads them; a name that
// leads outside the folder from there is taken from the folder itself. The list itself is left out
// of the folder's files. Fails only when the list cannot be read (load_checksum_list's words); a
// cancel while it is parsed answers a partial comparison of nothing.
Result<FoldersCompared> compare_with_list(const std::string& folder, const std::string& list_path,
                                          const hasher::CancelToken& token,
                                          const CompareCallbacks& callbacks,
                                          const hasher::EngineSettings& settings = {});

}  // namespace tarnvell::core
