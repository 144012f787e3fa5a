/*
 * Renders a result list four ways: CSV rows of algorithm and digest with no header, an indented
 * JSON array, an HTML table built through HtmlTable, or "type: hash" text lines.
 */
#include "core/export/export_render.h"

#include "core/export/export_document.h"
#include "tarnvell/json_writer.h"

namespace tarnvell::core {

std::string render_csv(std::span<const hasher::HashResult> results) {
  std::string out;
  for (const auto& result : results) {
    // There is no header row: each line holds just the algorithm and the digest, each quoted only
    // when csv_field needs it.
    append_csv_row(out, {result.type, result.hash});
  }
  return out;
}

std::string render_json(std::span<const hasher::HashResult> results) {
  JsonWriter json(JsonWriter::Layout::indented);
  json.begin_array();
  for (const auto& result : results) {
    json.begin_object().key("type").string(result.type).key("hash").string(result.hash);
    json.end_object();
  }
  json.end_array();
  return json.take() + '\n';
}

std::string render_html(std::span<const hasher::HashResult> results) {
  HtmlTable table({"Algorithm", "Hash"});
  for (const auto& result : results) {
    // Digest cells go inside <code>, and algorithm cells stay plain.
    table.row({{result.type}, {result.hash, true}});
  }
  return std::move(table).finish();
}

std::string render_text(std::span<const hasher::HashResult> results) {
  std::string out;
  for (const auto& result : results) {
    out.append(result.type).append(": ").append(result.hash).append("\n");
  }
  return out;
}

}  // namespace tarnvell::core
