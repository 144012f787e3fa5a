// The JSON a comparison sends the page. Two folders (or a folder and a list): the entries, then the
// verdicts as they come, on the result channel, and the counts in the answer. Two files: the
// verdict in the answer. Paths travel in their page form. Stateless; safe from any thread.
//
//   {"kind":"listed","mode":"folders"|"list","left":P,"right":P,"algorithms":["BLAKE3"],
//    "offset":N,"entries":[{"path":P,"sides":"both"|"left"|"right","leftSize":N?,
//    "rightSize":N?}]}   (a size only for a regular file; a list's entry has none)
//   {"kind":"compared","rows":[{"index":N,"verdict":"same"|"different"|"onlyLeft"|"onlyRight"|
//    "moved"|"failed"|"skipped","algorithm":"BLAKE3","leftDigest":hex?,"rightDigest":hex?,
//    "firstDifference":N?,"other":N? (moved: the entry of the other name),
//    "side":"left"|"right"? (failed, skipped, moved),"reason":"..."?}]}
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "core/checksums/compare.h"

namespace tarnvell::core {

std::string_view compare_verdict_id(CompareVerdict verdict) noexcept;

// The entries [offset, offset + count).
std::string compare_listed_json(const CompareListing& listing, std::size_t offset,
                                std::size_t count);

std::string compared_rows_json(std::span<const ComparedRow> rows);

// {"status":"completed"|"cancelled","mode","left","right","algorithms","entries","same",
//  "different","onlyLeft","onlyRight","moved","failed","skipped","notCompared","totalBytes",
//  "elapsedMs"}
std::string folders_compared_answer(const FoldersCompared& compared);

// {"status":"completed"|"cancelled","mode":"files","left","right","algorithm",
//  "verdict":"identical"|"different"|"failed"|null (cancelled),"leftSize","rightSize",
//  "digest"? (identical),"firstDifference"? (different),"side"?,"reason"? (failed),"totalBytes",
//  "elapsedMs"}
std::string files_compared_answer(const std::string& left, const std::string& right,
                                  const FilesCompared& compared);

}  // namespace tarnvell::core
