// The JSON the many-files calculation sends the page: the listing and the finished rows on its
// result channel, progress on its progress channel, and the command's answer. Paths travel in
// their page form. Written with tarnvell/json_writer.h, row by row, never through a document tree.
// Stateless; safe from any thread.
//
//   {"kind":"listed","root":R,"algorithms":[...],"offset":N,"entries":[
//      {"path":P,"size":N,"status":"queued"},
//      {"path":P,"size":0,"status":"skipped","skip":"fifo","reason":"Named pipe"},
//      {"path":P,"size":0,"status":"failed","reason":"..."}]}
//   {"kind":"hashed","rows":[{"index":N,"bytes":N,"hashes":["hex",...]},{"index":N,"error":"..."}]}
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hasher/file_list.h"
#include "hasher/hash_files.h"

namespace tarnvell::core {

// The largest number of entries in one "listed" message.
inline constexpr std::size_t LISTED_BATCH = 10'000;

std::string_view skip_id(hasher::SkipKind kind) noexcept;

// The entries [offset, offset + count) of the listing.
std::string listed_json(const hasher::FileListing& listing,
                        std::span<const std::string_view> algorithms, std::size_t offset,
                        std::size_t count);

std::string rows_json(std::span<const hasher::FileRow> rows);

// {"filesDone","filesTotal","bytesDone","bytesTotal","listingDone","elapsedMs","percentage",
//  "bytesPerSecond","remainingMs" (null while unknown)}; the totals grow until "listingDone".
std::string files_progress_json(const hasher::FilesProgress& progress);

struct FilesCounts {
  std::size_t listed = 0;
  std::size_t skipped = 0;
  std::size_t failed = 0;  // at the walk and while hashing
};

// {"status":"completed"|"cancelled","root","filesTotal","hashed","failed","skipped","notHashed",
//  "totalBytes","elapsedMs"}
std::string files_answer(const hasher::FileListing& listing, const hasher::FilesSummary& summary,
                         const FilesCounts& counts);

}  // namespace tarnvell::core
