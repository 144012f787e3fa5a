/*
 * Builds the JSON sent to the page for comparisons: the listed messages, which carry a slice of
 * entries with the roots and algorithms, the compared messages with verdict rows, and the final
 * answers for folder or list runs and for two-file runs. Paths go through encode_page_path and
 * failure reasons through to_valid_utf8 before they are written. The id functions map enums to the
 * strings the page reads, and each falls back to a fixed id when a value lies outside its enum.
 */
#include "core/commands/compare_json.h"

#include <algorithm>

#include "tarnvell/json_writer.h"
#include "tarnvell/page_path.h"
#include "tarnvell/utf8_text.h"

namespace tarnvell::core {
namespace {

// The number of decimal places used when elapsedMs is written in both answers.
constexpr int PLACES = 3;

std::string_view name_of(hasher::HashAlgorithm algorithm) {
  return hasher::algorithm_info(algorithm).display_name;
}

std::string_view side_id(CompareSide side) { return side == CompareSide::left ? "left" : "right"; }

std::string_view mode_id(CompareMode mode) {
  switch (mode) {
    case CompareMode::files:
      return "files";
    case CompareMode::folders:
      return "folders";
    case CompareMode::list:
      return "list";
  }
  return "folders";
}

std::string_view files_verdict_id(FilesVerdict verdict) {
  switch (verdict) {
    case FilesVerdict::identical:
      return "identical";
    case FilesVerdict::different:
      return "different";
    case FilesVerdict::failed:
      return "failed";
  }
  return "failed";
}

const hasher::ListedFile* listed_file(const hasher::FileListing& listing, std::size_t index) {
  // NO_ENTRY means the side has no such file and gives null; any other index is used directly to
  // look up listing.files.
  return index == NO_ENTRY ? nullptr : &listing.files[index];
}

void size_of(JsonWriter& json, std::string_view key, const hasher::ListedFile* file) {
  // A size is written only for a file in the queued state, so a missing file or one in any other
  // state leaves the key out.
  if (file != nullptr && file->state == hasher::ListedState::queued) {
    json.key(key).number(file->size);
  }
}

void algorithms(JsonWriter& json, const hasher::HashOptions& options) {
  json.key("algorithms").begin_array();
  // The array lists whatever algorithms selected_names reports as chosen in the options.
  for (const std::string_view name : hasher::selected_names(options)) {
    json.string(name);
  }
  json.end_array();
}

}  // namespace

std::string_view compare_verdict_id(CompareVerdict verdict) noexcept {
  switch (verdict) {
    case CompareVerdict::same:
      return "same";
    case CompareVerdict::different:
      return "different";
    case CompareVerdict::only_left:
      return "onlyLeft";
    case CompareVerdict::only_right:
      return "onlyRight";
    case CompareVerdict::moved:
      return "moved";
    case CompareVerdict::failed:
      return "failed";
    case CompareVerdict::skipped:
      return "skipped";
  }
  return "failed";
}

std::string compare_listed_json(const CompareListing& listing, std::size_t offset,
                                std::size_t count) {
  JsonWriter json;
  // Only a capacity hint: 160 bytes plus 64 for each entry, so a count of 10 reserves 800 bytes.
  json.reserve(160 + count * 64);
  json.begin_object().key("kind").string("listed");
  json.key("mode").string(mode_id(listing.mode));
  json.key("left").string(encode_page_path(listing.left_root));
  json.key("right").string(encode_page_path(listing.right_root));
  algorithms(json, listing.options);
  json.key("offset").number(offset);
  json.key("entries").begin_array();
  // The end is clamped to the list, so a slice running past the end writes fewer entries, and an
  // offset past the end writes an empty array.
  const std::size_t end = std::min(listing.entries.size(), offset + count);
  for (std::size_t i = offset; i < end; ++i) {
    const ComparedEntry& entry = listing.entries[i];
    const bool left = entry.left != NO_ENTRY;
    const bool right = entry.right != NO_ENTRY;
    json.begin_object();
    json.key("path").string(encode_page_path(compared_path(listing, entry)));
    json.key("sides").string(left && right ? "both" : left ? "left" : "right");
    size_of(json, "leftSize", listed_file(listing.left, entry.left));
    // rightSize is written only in folders mode; in files and list modes only leftSize can appear.
    if (listing.mode == CompareMode::folders) {
      size_of(json, "rightSize", listed_file(listing.right, entry.right));
    }
    json.end_object();
  }
  json.end_array().end_object();
  return json.take();
}

std::string compared_rows_json(std::span<const ComparedRow> rows) {
  JsonWriter json;
  json.reserve(32 + rows.size() * 128);
  json.begin_object().key("kind").string("compared").key("rows").begin_array();
  for (const ComparedRow& row : rows) {
    json.begin_object();
    json.key("index").number(row.entry);
    json.key("verdict").string(compare_verdict_id(row.verdict));
    json.key("algorithm").string(name_of(row.algorithm));
    // Empty digests, a missing first difference and an other of NO_ENTRY each leave their key out
    // instead of writing an empty value.
    if (!row.left_digest.empty()) {
      json.key("leftDigest").string(row.left_digest);
    }
    if (!row.right_digest.empty()) {
      json.key("rightDigest").string(row.right_digest);
    }
    if (row.first_difference) {
      json.key("firstDifference").number(*row.first_difference);
    }
    if (row.other != NO_ENTRY) {
      json.key("other").number(row.other);
    }
    // A side is written only for these three verdicts; for the others the row's side is not sent.
    if (row.verdict == CompareVerdict::failed || row.verdict == CompareVerdict::skipped ||
        row.verdict == CompareVerdict::moved) {
      json.key("side").string(side_id(row.side));
    }
    if (!row.reason.empty()) {
      json.key("reason").string(to_valid_utf8(row.reason));
    }
    json.end_object();
  }
  json.end_array().end_object();
  return json.take();
}

std::string folders_compared_answer(const FoldersCompared& compared) {
  const CompareListing& listing = compared.listing;
  const CompareSummary& summary = compared.summary;
  const CompareCounts& counts = summary.counts;
  JsonWriter json;
  json.begin_object();
  // A partial summary reports cancelled, yet its counts and bytes are still written with the work
  // done so far.
  json.key("status").string(summary.partial ? "cancelled" : "completed");
  json.key("mode").string(mode_id(listing.mode));
  json.key("left").string(encode_page_path(listing.left_root));
  json.key("right").string(encode_page_path(listing.right_root));
  algorithms(json, listing.options);
  json.key("entries").number(listing.entries.size());
  json.key("same").number(counts.same);
  json.key("different").number(counts.different);
  json.key("onlyLeft").number(counts.only_left);
  json.key("onlyRight").number(counts.only_right);
  json.key("moved").number(counts.moved);
  json.key("failed").number(counts.failed);
  json.key("skipped").number(counts.skipped);
  json.key("notCompared").number(counts.not_compared);
  json.key("totalBytes").number(summary.bytes);
  json.key("elapsedMs").decimal(summary.elapsed_ms, PLACES);
  json.end_object();
  return json.take();
}

std::string files_compared_answer(const std::string& left, const std::string& right,
                                  const FilesCompared& compared) {
  JsonWriter json;
  json.begin_object();
  json.key("status").string(compared.partial ? "cancelled" : "completed");
  json.key("mode").string("files");
  json.key("left").string(encode_page_path(left));
  json.key("right").string(encode_page_path(right));
  json.key("algorithm").string(name_of(compared.algorithm));
  json.key("verdict");
  // A cancelled run answers a null verdict and, because of the check below, none of the keys that
  // depend on the verdict.
  if (compared.partial) {
    json.null();
  } else {
    json.string(files_verdict_id(compared.verdict));
  }
  json.key("leftSize").number(compared.left_size);
  json.key("rightSize").number(compared.right_size);
  if (!compared.partial) {
    // identical adds the shared digest, different adds the offset of the first difference, and
    // failed adds which side failed and why.
    switch (compared.verdict) {
      case FilesVerdict::identical:
        json.key("digest").string(compared.digest);
        break;
      case FilesVerdict::different:
        json.key("firstDifference").number(compared.first_difference);
        break;
      case FilesVerdict::failed:
        json.key("side").string(side_id(compared.side));
        json.key("reason").string(to_valid_utf8(compared.reason));
        break;
    }
  }
  json.key("totalBytes").number(compared.bytes);
  json.key("elapsedMs").decimal(compared.elapsed_ms, PLACES);
  json.end_object();
  return json.take();
}

}  // namespace tarnvell::core
