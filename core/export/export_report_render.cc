/*
 * Turns verified checksum rows into CSV, JSON, HTML and plain text, keeping no state between
 * calls. CSV, HTML and text first pass each row through shown(), so they agree on every cell. That
 * step turns the line number into text, the file into display_path's form, the verdict into words,
 * and a missing digest or reason into an empty view. JSON takes its values from the row itself, so
 * it can write null for a missing actual digest and leave out a missing reason.
 */
#include "core/export/export_report_render.h"

#include "core/export/export_document.h"
#include "tarnvell/json_writer.h"
#include "tarnvell/page_path.h"

namespace tarnvell::core {
namespace {

// Finds the verdict by a linear scan of REPORT_VERDICTS; a verdict with no entry there is shown as
// "not checked".
std::string_view verdict_words(ReportVerdict verdict) {
  for (const ReportVerdictName& name : REPORT_VERDICTS) {
    if (name.verdict == verdict) {
      return name.words;
    }
  }
  return "not checked";
}

// One row's cells as every format shows them.
struct Shown {
  std::string line;
  std::string file;
  std::string_view verdict;
  // actual and reason view the row's own strings, so a Shown must not outlive the row it was made
  // from.
  std::string_view actual;
  std::string_view reason;
};

// An absent text becomes an empty view, so CSV and HTML show an empty cell instead of dropping the
// column.
std::string_view or_empty(const std::optional<std::string>& text) {
  return text ? std::string_view(*text) : std::string_view();
}

Shown shown(const ReportRow& row) {
  return {std::to_string(row.line), display_path(row.path), verdict_words(row.verdict),
          or_empty(row.actual), or_empty(row.reason)};
}

}  // namespace

std::string render_report_csv(std::span<const ReportRow> rows) {
  std::string out;
  // The seven header names match the seven cells appended for each row below; a column added to
  // one must be added to the other.
  append_csv_row(
      out, {"Line", "File", "Algorithm", "Verdict", "Expected hash", "Actual hash", "Reason"});
  for (const ReportRow& row : rows) {
    const Shown cells = shown(row);
    append_csv_row(out, {cells.line, cells.file, row.algorithm, cells.verdict, row.expected,
                         cells.actual, cells.reason});
  }
  return out;
}

std::string render_report_json(std::span<const ReportRow> rows) {
  JsonWriter json(JsonWriter::Layout::indented);
  json.begin_array();
  for (const ReportRow& row : rows) {
    // Keys come in the same order for each row, and "actual" is always written, as null when no
    // digest was computed, while "reason" appears only when the row has one.
    json.begin_object().key("line").number(row.line);
    json.key("file").string(display_path(row.path));
    json.key("algorithm").string(row.algorithm);
    json.key("verdict").string(verdict_words(row.verdict));
    json.key("expected").string(row.expected);
    json.key("actual");
    if (row.actual) {
      json.string(*row.actual);
    } else {
      json.null();
    }
    if (row.reason) {
      json.key("reason").string(*row.reason);
    }
    json.end_object();
  }
  json.end_array();
  // The trailing newline makes the saved file end with one after the indented array.
  return json.take() + '\n';
}

std::string render_report_html(std::span<const ReportRow> rows) {
  HtmlTable table(
      {"Line", "File", "Algorithm", "Verdict", "Expected hash", "Actual hash", "Reason"});
  for (const ReportRow& row : rows) {
    const Shown cells = shown(row);
    table.row({{cells.line},
               {cells.file},
               {row.algorithm},
               {cells.verdict},
               {row.expected, true},
               {cells.actual, true},
               {cells.reason}});
  }
  return std::move(table).finish();
}

std::string render_report_text(std::span<const ReportRow> rows) {
  std::string out;
  for (const ReportRow& row : rows) {
    const Shown cells = shown(row);
    out.append(cells.file).append(" (line ").append(cells.line).append(")\n");
    out.append("  ").append(row.algorithm).append(": ").append(cells.verdict);
    if (row.reason) {
      out.append(" (").append(*row.reason).append(")");
    }
    out.append("\n  expected: ").append(row.expected).append("\n");
    if (row.actual) {
      out.append("  actual: ").append(*row.actual).append("\n");
    }
  }
  return out;
}

}  // namespace tarnvell::core
