/*
 * Writes the many-files calculation's messages with JsonWriter: listed_json writes a slice of the
 * listing, rows_json the hashed or failed rows, files_progress_json the progress, and files_answer
 * the final answer. Paths pass through encode_page_path. Reasons pass through to_valid_utf8, so
 * the JSON stays valid text. state_id and skip_id map the hasher's enums to the ids the page
 * reads.
 */
#include "core/commands/files_json.h"

#include <algorithm>
#include <variant>

#include "tarnvell/json_writer.h"
#include "tarnvell/page_path.h"
#include "tarnvell/utf8_text.h"

namespace tarnvell::core {
namespace {

// Durations and rates with a fraction of three digits, as every progress message writes them.
constexpr int PLACES = 3;

std::string_view state_id(hasher::ListedState state) {
  switch (state) {
    case hasher::ListedState::queued:
      return "queued";
    case hasher::ListedState::skipped:
      return "skipped";
    case hasher::ListedState::failed:
      return "failed";
  }
  // Fallback for a value outside the three enumerators; such a state is reported as "failed".
  return "failed";
}

}  // namespace

std::string_view skip_id(hasher::SkipKind kind) noexcept {
  switch (kind) {
    case hasher::SkipKind::none:
      // none maps to an empty id; listed_json writes "skip" only for skipped entries.
      return "";
    case hasher::SkipKind::folder_link:
      return "folderLink";
    case hasher::SkipKind::fifo:
      return "fifo";
    case hasher::SkipKind::socket:
      return "socket";
    case hasher::SkipKind::character_device:
    // Both device kinds share the one id "device".
    case hasher::SkipKind::block_device:
      return "device";
    case hasher::SkipKind::other:
      return "other";
  }
  return "other";
}

std::string listed_json(const hasher::FileListing& listing,
                        std::span<const std::string_view> algorithms, std::size_t offset,
                        std::size_t count) {
  JsonWriter json;
  json.begin_object().key("kind").string("listed");
  json.key("root").string(encode_page_path(listing.base));
  json.key("algorithms").begin_array();
  for (const std::string_view algorithm : algorithms) {
    json.string(algorithm);
  }
  json.end_array();
  json.key("offset").number(offset);
  json.key("entries").begin_array();
  // The end is clamped to the listing's size. With 25,000 files, offset 20,000 and count 10,000,
  // entries 20,000 to 24,999 are written, and an offset past the end gives an empty array.
  const std::size_t end = std::min(listing.files.size(), offset + count);
  for (std::size_t i = offset; i < end; ++i) {
    const hasher::ListedFile& file = listing.files[i];
    json.begin_object();
    json.key("path").string(encode_page_path(file.relative));
    json.key("size").number(file.size);
    json.key("status").string(state_id(file.state));
    if (file.state == hasher::ListedState::skipped) {
      json.key("skip").string(skip_id(file.skip));
    }
    // Skipped and failed entries carry a reason; queued ones never do.
    if (file.state != hasher::ListedState::queued) {
      json.key("reason").string(to_valid_utf8(file.reason));
    }
    json.end_object();
  }
  json.end_array().end_object();
  return json.take();
}

std::string rows_json(std::span<const hasher::FileRow> rows) {
  JsonWriter json;
  // A capacity guess of 32 bytes for the envelope and about 96 per row; 100 rows reserve 9,632
  // bytes, and the text may still grow past that.
  json.reserve(32 + rows.size() * 96);
  json.begin_object().key("kind").string("hashed").key("rows").begin_array();
  for (const hasher::FileRow& row : rows) {
    json.begin_object();
    // Any row that is not FileHashed is read as FileFailed; std::get would throw
    // bad_variant_access for any other alternative.
    if (const auto* hashed = std::get_if<hasher::FileHashed>(&row)) {
      json.key("index").number(hashed->index);
      json.key("bytes").number(hashed->bytes);
      json.key("hashes").begin_array();
      for (const auto& digest : hashed->digests) {
        json.string(digest);
      }
      json.end_array();
    } else {
      const auto& failed = std::get<hasher::FileFailed>(row);
      json.key("index").number(failed.index);
      json.key("error").string(to_valid_utf8(failed.reason));
    }
    json.end_object();
  }
  json.end_array().end_object();
  return json.take();
}

std::string files_progress_json(const hasher::FilesProgress& progress) {
  JsonWriter json;
  json.begin_object();
  json.key("filesDone").number(progress.files_done);
  json.key("filesTotal").number(progress.files_total);
  json.key("bytesDone").number(progress.bytes_done);
  json.key("bytesTotal").number(progress.bytes_total);
  json.key("listingDone").boolean(progress.listing_done);
  json.key("elapsedMs").decimal(progress.elapsed_ms, PLACES);
  json.key("percentage").decimal(progress.percentage, PLACES);
  json.key("bytesPerSecond").decimal(progress.bytes_per_second, PLACES);
  // The key is written first and its value chosen next: a decimal when the estimate exists, null
  // while it is unknown.
  json.key("remainingMs");
  if (progress.remaining_ms) {
    json.decimal(*progress.remaining_ms, PLACES);
  } else {
    json.null();
  }
  json.end_object();
  return json.take();
}

std::string files_answer(const hasher::FileListing& listing, const hasher::FilesSummary& summary,
                         const FilesCounts& counts) {
  JsonWriter json;
  json.begin_object();
  // A partial summary is reported as cancelled, with the counts reached so far.
  json.key("status").string(summary.partial ? "cancelled" : "completed");
  json.key("root").string(encode_page_path(listing.base));
  json.key("filesTotal").number(counts.listed);
  json.key("hashed").number(summary.hashed);
  // This adds the walk-time failures from counts to the hashing failures in the summary. For
  // example, 2 entries unreadable at the walk and 1 file failing while hashing give 3.
  json.key("failed").number(counts.failed + summary.failed);
  json.key("skipped").number(counts.skipped);
  json.key("notHashed").number(summary.not_hashed);
  json.key("totalBytes").number(summary.bytes);
  json.key("elapsedMs").decimal(summary.elapsed_ms, PLACES);
  json.end_object();
  return json.take();
}

}  // namespace tarnvell::core
