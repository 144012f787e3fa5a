#include "core/commands/files_json.h"

#include <cmath>
#include <cstdio>
#include <variant>

#include "tarnvell/page_path.h"
#include "tarnvell/utf8_text.h"

namespace tarnvell::core {
namespace {

void append_number(std::string& out, std::uint64_t value) { out += std::to_string(value); }

// A finite double with a fraction, as the other progress messages write them; null otherwise.
void append_double(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  char buffer[40];
  const int written = std::snprintf(buffer, sizeof buffer, "%.3f", value);
  out.append(buffer, static_cast<std::size_t>(written));
}

void append_key(std::string& out, std::string_view key) {
  out += '"';
  out += key;
  out += "\":";
}

std::string_view state_id(hasher::ListedState state) {
  switch (state) {
    case hasher::ListedState::queued:
      return "queued";
    case hasher::ListedState::skipped:
      return "skipped";
    case hasher::ListedState::failed:
      return "failed";
  }
  return "failed";
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char HEX[] = "0123456789abcdef";
  out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      out += "\\u00";
      out += HEX[byte >> 4];
      out += HEX[byte & 0x0F];
    } else {
      out += c;
    }
  }
  out += '"';
}

std::string_view skip_id(hasher::SkipKind kind) noexcept {
  switch (kind) {
    case hasher::SkipKind::none:
      return "";
    case hasher::SkipKind::folder_link:
      return "folderLink";
    case hasher::SkipKind::fifo:
      return "fifo";
    case hasher::SkipKind::socket:
      return "socket";
    case hasher::SkipKind::character_device:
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
  std::string out = "{\"kind\":\"listed\",";
  append_key(out, "root");
  append_json_string(out, encode_page_path(listing.base));
  out += ',';
  append_key(out, "algorithms");
  out += '[';
  for (std::size_t i = 0; i < algorithms.size(); ++i) {
    if (i > 0) {
      out += ',';
    }
    append_json_string(out, algorithms[i]);
  }
  out += "],";
  append_key(out, "offset");
  append_number(out, offset);
  out += ',';
  append_key(out, "entries");
  out += '[';
  const std::size_t end = std::min(listing.files.size(), offset + count);
  for (std::size_t i = offset; i < end; ++i) {
    const hasher::ListedFile& file = listing.files[i];
    if (i > offset) {
      out += ',';
    }
    out += '{';
    append_key(out, "path");
    append_json_string(out, encode_page_path(file.relative));
    out += ',';
    append_key(out, "size");
    append_number(out, file.size);
    out += ',';
    append_key(out, "status");
    append_json_string(out, state_id(file.state));
    if (file.state == hasher::ListedState::skipped) {
      out += ',';
      append_key(out, "skip");
      append_json_string(out, skip_id(file.skip));
    }
    if (file.state != hasher::ListedState::queued) {
      out += ',';
      append_key(out, "reason");
      append_json_string(out, to_valid_utf8(file.reason));
    }
    out += '}';
  }
  out += "]}";
  return out;
}

std::string rows_json(std::span<const hasher::FileRow> rows) {
  std::string out = "{\"kind\":\"hashed\",\"rows\":[";
  out.reserve(out.size() + rows.size() * 96);
  bool first = true;
  for (const hasher::FileRow& row : rows) {
    if (!first) {
      out += ',';
    }
    first = false;
    out += '{';
    if (const auto* hashed = std::get_if<hasher::FileHashed>(&row)) {
      append_key(out, "index");
      append_number(out, hashed->index);
      out += ',';
      append_key(out, "bytes");
      append_number(out, hashed->bytes);
      out += ',';
      append_key(out, "hashes");
      out += '[';
      for (std::size_t i = 0; i < hashed->digests.size(); ++i) {
        if (i > 0) {
          out += ',';
        }
        append_json_string(out, hashed->digests[i]);
      }
      out += ']';
    } else {
      const auto& failed = std::get<hasher::FileFailed>(row);
      append_key(out, "index");
      append_number(out, failed.index);
      out += ',';
      append_key(out, "error");
      append_json_string(out, to_valid_utf8(failed.reason));
    }
    out += '}';
  }
  out += "]}";
  return out;
}

std::string files_progress_json(const hasher::FilesProgress& progress) {
  std::string out = "{";
  append_key(out, "filesDone");
  append_number(out, progress.files_done);
  out += ',';
  append_key(out, "filesTotal");
  append_number(out, progress.files_total);
  out += ',';
  append_key(out, "bytesDone");
  append_number(out, progress.bytes_done);
  out += ',';
  append_key(out, "bytesTotal");
  append_number(out, progress.bytes_total);
  out += ',';
  append_key(out, "listingDone");
  out += progress.listing_done ? "true" : "false";
  out += ',';
  append_key(out, "elapsedMs");
  append_double(out, progress.elapsed_ms);
  out += ',';
  append_key(out, "percentage");
  append_double(out, progress.percentage);
  out += ',';
  append_key(out, "bytesPerSecond");
  append_double(out, progress.bytes_per_second);
  out += ',';
  append_key(out, "remainingMs");
  if (progress.remaining_ms) {
    append_double(out, *progress.remaining_ms);
  } else {
    out += "null";
  }
  out += '}';
  return out;
}

std::string files_answer(const hasher::FileListing& listing, const hasher::FilesSummary& summary,
                         const FilesCounts& counts) {
  std::string out = "{";
  append_key(out, "status");
  out += summary.partial ? "\"cancelled\"" : "\"completed\"";
  out += ',';
  append_key(out, "root");
  append_json_string(out, encode_page_path(listing.base));
  out += ',';
  append_key(out, "filesTotal");
  append_number(out, counts.listed);
  out += ',';
  append_key(out, "hashed");
  append_number(out, summary.hashed);
  out += ',';
  append_key(out, "failed");
  append_number(out, counts.failed + summary.failed);
  out += ',';
  append_key(out, "skipped");
  append_number(out, counts.skipped);
  out += ',';
  append_key(out, "notHashed");
  append_number(out, summary.not_hashed);
  out += ',';
  append_key(out, "totalBytes");
  append_number(out, summary.bytes);
  out += ',';
  append_key(out, "elapsedMs");
  append_double(out, summary.elapsed_ms);
  out += '}';
  return out;
}

}  // namespace tarnvell::core
