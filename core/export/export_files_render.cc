/*
 * Renders the many-files table in four formats. CSV gives one row per file with a column per
 * algorithm, and HTML gives one row per digest through for_each_line. Text lists the digests under
 * each file name, and JSON nests each file's digests in an array. The status helpers turn
 * "pending" into "not hashed"; CSV, HTML and the text fallback add the reason in parentheses,
 * while JSON writes the status and the reason under separate keys.
 */
#include "core/export/export_files_render.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/export/export_document.h"
#include "tarnvell/json_writer.h"
#include "tarnvell/page_path.h"

namespace tarnvell::core {
namespace {

// The status as the file says it: "not hashed" for a file still waiting.
std::string_view status_word(const ExportedFile& file) {
  // Any status other than "pending" is written as it stands.
  return file.status == "pending" ? "not hashed" : std::string_view(file.status);
}

// "hashed", "failed (reason)", "skipped (reason)", "not hashed".
std::string status_text(const ExportedFile& file) {
  std::string text(status_word(file));
  if (!file.reason.empty()) {
    text.append(" (").append(file.reason).append(")");
  }
  return text;
}

std::string size_text(const ExportedFile& file) {
  return file.size ? std::to_string(*file.size) : std::string();
}

// Calls `row` once per digest, or once with an empty digest for a file that has none.
template <class RowFn>
void for_each_line(const ExportedFile& file, RowFn&& row) {
  if (file.hashes.empty()) {
    // A file without digests still gets one call, with a default-constructed HashResult, so it
    // still shows one row.
    row(hasher::HashResult{});
    return;
  }
  for (const hasher::HashResult& result : file.hashes) {
    row(result);
  }
}

}  // namespace

// One row per file, so that a spreadsheet opens it as a table: a column per algorithm, in the
// order the files first name them, and the identical-files group last.
std::string render_files_csv(std::span<const ExportedFile> files) {
  // Algorithms are collected in first-seen order across all files, found by linear search: files
  // holding [MD5] and then [SHA-1, MD5] give the columns MD5, then SHA-1.
  std::vector<std::string> algorithms;
  for (const ExportedFile& file : files) {
    for (const hasher::HashResult& result : file.hashes) {
      if (std::find(algorithms.begin(), algorithms.end(), result.type) == algorithms.end()) {
        algorithms.push_back(result.type);
      }
    }
  }
  std::string out;
  std::vector<std::string> cells{"File", "Size", "Status"};
  cells.insert(cells.end(), algorithms.begin(), algorithms.end());
  cells.emplace_back("Identical group");
  append_csv_row(out, cells);
  for (const ExportedFile& file : files) {
    // assign reuses the header's vector, resetting it to the three fixed cells before the
    // per-algorithm cells are pushed.
    cells.assign({display_path(file.path), size_text(file), status_text(file)});
    for (const std::string& algorithm : algorithms) {
      const auto found =
          std::find_if(file.hashes.begin(), file.hashes.end(),
                       [&](const hasher::HashResult& result) { return result.type == algorithm; });
      // A file without that algorithm gets an empty cell, so every row keeps the header's width;
      // if a file holds the same algorithm twice, only its first digest is used.
      cells.push_back(found == file.hashes.end() ? std::string() : found->hash);
    }
    // The group cell stays empty for a file with no group.
    cells.push_back(file.group ? std::to_string(*file.group) : std::string());
    append_csv_row(out, cells);
  }
  return out;
}

std::string render_files_json(std::span<const ExportedFile> files) {
  JsonWriter json(JsonWriter::Layout::indented);
  json.begin_array();
  for (const ExportedFile& file : files) {
    // The size becomes null when unknown, while reason and group are written only when set.
    json.begin_object().key("file").string(display_path(file.path)).key("size");
    if (file.size) {
      json.number(*file.size);
    } else {
      json.null();
    }
    // Here the status appears without its reason, because the reason has a key of its own.
    json.key("status").string(status_word(file));
    if (!file.reason.empty()) {
      json.key("reason").string(file.reason);
    }
    if (file.group) {
      json.key("group").number(*file.group);
    }
    json.key("hashes").begin_array();
    for (const hasher::HashResult& result : file.hashes) {
      json.begin_object().key("type").string(result.type).key("hash").string(result.hash);
      json.end_object();
    }
    json.end_array().end_object();
  }
  json.end_array();
  return json.take() + '\n';
}

std::string render_files_html(std::span<const ExportedFile> files) {
  HtmlTable table({"File", "Size", "Status", "Algorithm", "Hash"});
  for (const ExportedFile& file : files) {
    const std::string name = display_path(file.path);
    const std::string size = size_text(file);
    const std::string status = status_text(file);
    // Each digest row repeats the name, size and status, which are computed once per file outside
    // the loop.
    for_each_line(file, [&](const hasher::HashResult& result) {
      table.row({{name}, {size}, {status}, {result.type}, {result.hash, true}});
    });
  }
  return std::move(table).finish();
}

std::string render_files_text(std::span<const ExportedFile> files) {
  std::string out;
  for (const ExportedFile& file : files) {
    out.append(display_path(file.path)).append("\n");
    // A file without digests shows its status instead, for example "  failed (reason)".
    if (file.hashes.empty()) {
      out.append("  ").append(status_text(file)).append("\n");
      continue;
    }
    for (const hasher::HashResult& result : file.hashes) {
      out.append("  ").append(result.type).append(": ").append(result.hash).append("\n");
    }
  }
  return out;
}

}  // namespace tarnvell::core
