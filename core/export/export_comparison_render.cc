/*
 * Renders comparison rows as CSV, JSON, HTML and plain text. Each renderer first turns a row into
 * its shown cells through shown(), so the path, the verdict words, the sizes and the other name
 * read the same in every format, while the algorithm, the digests and the reason come straight
 * from the row. CSV and HTML share one nine-column layout built with the export_document helpers.
 * JSON writes an unknown size or digest as null and leaves out otherFile and reason when they are
 * absent. Text writes a verdict line, then optional detail lines for each side.
 */
#include "core/export/export_comparison_render.h"

#include "core/export/export_document.h"
#include "tarnvell/json_writer.h"
#include "tarnvell/page_path.h"

namespace tarnvell::core {
namespace {

// "only on the left", and a failure or a file that is not regular with its side: "failed on the
// right".
std::string verdict_words(const ComparisonRow& row) {
  // A verdict that has no entry in COMPARISON_VERDICTS keeps this text; the loop does not stop at
  // the first match, so if an entry were duplicated the last one would win.
  std::string words = "not compared";
  for (const ComparisonVerdictName& name : COMPARISON_VERDICTS) {
    if (name.verdict == row.verdict) {
      words = name.words;
    }
  }
  // Only failed and skipped verdicts name their side, and only when a side is set: a failed row
  // with side "right" gets " on the right" appended to the table's words for that verdict.
  if ((row.verdict == ComparisonVerdict::failed || row.verdict == ComparisonVerdict::skipped) &&
      !row.side.empty()) {
    words.append(" on the ").append(row.side);
  }
  return words;
}

std::string size_text(const std::optional<std::uint64_t>& size) {
  // An unknown size becomes an empty cell rather than "0", so CSV and HTML keep it apart from an
  // empty file.
  return size ? std::to_string(*size) : std::string();
}

std::string_view or_empty(const std::optional<std::string>& text) {
  return text ? std::string_view(*text) : std::string_view();
}

// One row's cells as every format shows them.
struct Shown {
  std::string file;
  std::string verdict;
  std::string left_size;
  std::string right_size;
  std::string other;
};

// Each renderer builds this once per row; an absent other_path gives an empty string, which JSON
// and text never show because they test other_path themselves.
Shown shown(const ComparisonRow& row) {
  return {display_path(row.path), verdict_words(row), size_text(row.left_size),
          size_text(row.right_size), row.other_path ? display_path(*row.other_path) : ""};
}

// JSON keeps an unknown size apart from zero by writing null, where CSV and HTML leave the cell
// empty.
void optional_size(JsonWriter& json, const std::optional<std::uint64_t>& size) {
  if (size) {
    json.number(*size);
  } else {
    json.null();
  }
}

void optional_text(JsonWriter& json, const std::optional<std::string>& text) {
  if (text) {
    json.string(*text);
  } else {
    json.null();
  }
}

// "  left: 12 bytes, SHA-256 <hex>", or less of it when less is known; nothing when nothing is.
void append_side(std::string& out, std::string_view name, const std::optional<std::uint64_t>& size,
                 const std::string& algorithm, const std::optional<std::string>& hash) {
  // When a side knows neither its size nor its digest, it gets no line at all.
  if (!size && !hash) {
    return;
  }
  out.append("  ").append(name).append(":");
  if (size) {
    out.append(" ").append(std::to_string(*size)).append(" bytes");
  }
  if (hash) {
    // The comma appears only after a size already written: size 12 with a digest gives "  left: 12
    // bytes, SHA-256 <hex>", and without a size the line is "  left: SHA-256 <hex>".
    out.append(size ? ", " : " ");
    // An empty algorithm leaves just the digest after the space, with no doubled space.
    if (!algorithm.empty()) {
      out.append(algorithm).append(" ");
    }
    out.append(*hash);
  }
  out.append("\n");
}

}  // namespace

std::string render_comparison_csv(std::span<const ComparisonRow> rows) {
  std::string out;
  // The header always has nine columns, matching the nine cells each data row appends below.
  append_csv_row(out, {"File", "Verdict", "Left size", "Right size", "Algorithm", "Left hash",
                       "Right hash", "Other file", "Reason"});
  for (const ComparisonRow& row : rows) {
    const Shown cells = shown(row);
    append_csv_row(out, {cells.file, cells.verdict, cells.left_size, cells.right_size,
                         row.algorithm, or_empty(row.left_hash), or_empty(row.right_hash),
                         cells.other, or_empty(row.reason)});
  }
  return out;
}

std::string render_comparison_json(std::span<const ComparisonRow> rows) {
  JsonWriter json(JsonWriter::Layout::indented);
  json.begin_array();
  for (const ComparisonRow& row : rows) {
    const Shown cells = shown(row);
    json.begin_object().key("file").string(cells.file);
    json.key("verdict").string(cells.verdict);
    json.key("leftSize");
    optional_size(json, row.left_size);
    json.key("rightSize");
    optional_size(json, row.right_size);
    json.key("algorithm").string(row.algorithm);
    json.key("leftHash");
    optional_text(json, row.left_hash);
    json.key("rightHash");
    optional_text(json, row.right_hash);
    // otherFile and reason are left out entirely when absent, whereas the size and digest keys are
    // always present, holding null when unknown.
    if (row.other_path) {
      json.key("otherFile").string(cells.other);
    }
    if (row.reason) {
      json.key("reason").string(*row.reason);
    }
    json.end_object();
  }
  json.end_array();
  // One line feed is appended after what take() returns, the same ending the other JSON exports
  // use.
  return json.take() + '\n';
}

std::string render_comparison_html(std::span<const ComparisonRow> rows) {
  HtmlTable table({"File", "Verdict", "Left size", "Right size", "Algorithm", "Left hash",
                   "Right hash", "Other file", "Reason"});
  for (const ComparisonRow& row : rows) {
    const Shown cells = shown(row);
    // The two digest cells carry the true flag and so sit in <code>, where the document's style
    // lets long hex break anywhere; all other cells are plain.
    table.row({{cells.file},
               {cells.verdict},
               {cells.left_size},
               {cells.right_size},
               {row.algorithm},
               {or_empty(row.left_hash), true},
               {or_empty(row.right_hash), true},
               {cells.other},
               {or_empty(row.reason)}});
  }
  // finish() is rvalue-qualified, so the table must be moved; it appends the fixed tail and hands
  // over the whole buffer.
  return std::move(table).finish();
}

std::string render_comparison_text(std::span<const ComparisonRow> rows) {
  std::string out;
  for (const ComparisonRow& row : rows) {
    const Shown cells = shown(row);
    // The verdict line reads like "a.txt: different", with " (reason)" added only when a reason is
    // set.
    out.append(cells.file).append(": ").append(cells.verdict);
    if (row.reason) {
      out.append(" (").append(*row.reason).append(")");
    }
    out.append("\n");
    if (row.other_path) {
      out.append("  other file: ").append(cells.other).append("\n");
    }
    // The left side comes before the right, and each side's line is dropped when that side knows
    // neither its size nor its digest.
    append_side(out, "left", row.left_size, row.algorithm, row.left_hash);
    append_side(out, "right", row.right_size, row.algorithm, row.right_hash);
  }
  return out;
}

}  // namespace tarnvell::core
