// The export renderers of a result list and of a verification report, checked by reading each
// file back with a reader that shares nothing with them: the CSV with libcsv in strict mode, the
// JSON with nlohmann's parser (and its own pretty printer, which must give the same bytes), the
// HTML with a strict reader of the rows. Each must give back exactly the strings that went in,
// and no input byte may reach the HTML as markup.
#include <csv.h>
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/export/export_render.h"
#include "core/export/export_report_render.h"
#include "hasher/catalogue.h"
#include "tarnvell/page_path.h"
#include "tarnvell/utf8_text.h"

namespace {

using namespace tarnvell;
using hasher::HashResult;

// Aborting keeps the input for libFuzzer; the message names which reading went wrong.
void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "fuzz_export_render: %s\n", what);
    std::abort();
  }
}

// ---- CSV -----------------------------------------------------------------------------------

struct CsvRows {
  // Finished rows, in file order.
  std::vector<std::vector<std::string>> rows;
  // Fields of the row being read, until libcsv reports its end.
  std::vector<std::string> current;
};

// Strict mode refuses malformed quoting. Every byte must be consumed and `csv_fini` must accept
// the end, so an unclosed quoted field also fails. Returns each row as its list of fields.
std::vector<std::vector<std::string>> read_csv(const std::string& text) {
  csv_parser parser;
  require(csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) == 0, "csv_init failed");
  // Spaces and tabs are field content, not padding to trim.
  csv_set_space_func(&parser, [](unsigned char) { return 0; });
  CsvRows out;
  // An empty field is built without reading `bytes`.
  const auto on_field = [](void* bytes, std::size_t length, void* context) {
    auto* rows = static_cast<CsvRows*>(context);
    rows->current.push_back(length == 0 ? std::string()
                                        : std::string(static_cast<const char*>(bytes), length));
  };
  const auto on_row = [](int, void* context) {
    auto* rows = static_cast<CsvRows*>(context);
    // After the move the vector's contents are unspecified, so the clear gives the next row an
    // empty start.
    rows->rows.push_back(std::move(rows->current));
    rows->current.clear();
  };
  // `csv_parse` returns how many bytes it took; fewer than the whole text means it stopped on an
  // error.
  const std::size_t read = csv_parse(&parser, text.data(), text.size(), on_field, on_row, &out);
  require(read == text.size(), "libcsv refused the CSV");
  require(csv_fini(&parser, on_field, on_row, &out) == 0, "libcsv refused the end of the CSV");
  csv_free(&parser);
  return out.rows;
}

void check_csv(const std::string& text, const std::vector<std::vector<std::string>>& expected) {
  require(read_csv(text) == expected, "the CSV reads back differently");
}

// ---- JSON ----------------------------------------------------------------------------------

void check_json(const std::vector<HashResult>& results) {
  // Parsed in key order with exceptions off, so a bad text shows as a discarded value.
  const std::string text = core::render_json(results);
  const auto value = nlohmann::ordered_json::parse(text, nullptr, false);
  require(!value.is_discarded() && value.is_array(), "the JSON does not parse as an array");
  require(value.size() == results.size(), "the JSON has a different number of elements");
  for (std::size_t i = 0; i < results.size(); ++i) {
    const auto& element = value[i];
    // Exactly `type` and `hash`, so an extra key fails here too.
    require(element.is_object() && element.size() == 2, "a JSON element is not a two-key object");
    require(element.at("type") == results[i].type && element.at("hash") == results[i].hash,
            "a JSON element reads back differently");
  }
  // Escaping only what JSON requires, indented by two: exactly the library's own printing.
  require(value.dump(2) + "\n" == text, "the JSON differs from a standard pretty print");
}

// ---- HTML ----------------------------------------------------------------------------------

constexpr std::string_view ROW_START = "      <tr>";
constexpr std::string_view ROW_END = "</tr>\n";
// Everything after the last row; `check_html` cuts it off the empty render to find the head.
constexpr std::string_view TAIL = "</tbody>\n</table>\n</body>\n</html>\n";
constexpr std::string_view HEAD_END = "<tbody>\n";

// Reads escaped text up to the next '<', which only the fixed markup may contain, and undoes
// the five entities; anything else that looks like markup or a stray '&' fails.
std::string read_cell(std::string_view& rest) {
  // A raw '<' inside a cell ends it early, and the following `expect_literal` then fails, because
  // the fixed markup is not next.
  const auto end = rest.find('<');
  require(end != std::string_view::npos, "an HTML cell does not end");
  const std::string_view cell = rest.substr(0, end);
  rest.remove_prefix(end);
  // These three may appear in a cell only as entities.
  require(cell.find_first_of(">\"'") == std::string_view::npos, "markup characters unescaped");
  static constexpr std::pair<std::string_view, char> ENTITIES[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
  std::string out;
  for (std::size_t i = 0; i < cell.size();) {
    if (cell[i] != '&') {
      out += cell[i++];
      continue;
    }
    bool known = false;
    for (const auto& [entity, character] : ENTITIES) {
      // Decoding is one level only: "&amp;lt;" matches "&amp;" at 0, giving '&', then "lt;" is
      // copied as is, so the cell reads "&lt;".
      if (cell.substr(i).starts_with(entity)) {
        out += character;
        i += entity.size();
        known = true;
        break;
      }
    }
    // Any other entity, such as "&nbsp;", or an '&' with nothing after it, fails here.
    require(known, "a bare '&' in an HTML cell");
  }
  return out;
}

// Consumes `literal` from the front of `rest`, so the checks walk the text strictly in order.
void expect_literal(std::string_view& rest, std::string_view literal) {
  require(rest.starts_with(literal), "the HTML's fixed markup is not where it belongs");
  rest.remove_prefix(literal.size());
}

// One cell as written: its text and whether it is set in <code>.
using Cell = std::pair<std::string, bool>;

void check_html(const std::string& text, const std::string& empty,
                const std::vector<std::vector<Cell>>& rows) {
  // Rendering no rows gives the head followed by the tail, so dropping the tail's length leaves
  // exactly what precedes the first row.
  const std::string_view head = std::string_view(empty).substr(0, empty.size() - TAIL.size());
  require(head.ends_with(HEAD_END), "the HTML head has changed shape");
  std::string_view rest = text;
  expect_literal(rest, head);
  // Each row is its fixed opening, then each cell in its own markup, then the row's end.
  for (const auto& row : rows) {
    expect_literal(rest, ROW_START);
    for (const auto& [cell, code] : row) {
      expect_literal(rest, code ? "<td><code>" : "<td>");
      require(read_cell(rest) == cell, "an HTML cell reads back differently");
      expect_literal(rest, code ? "</code></td>" : "</td>");
    }
    expect_literal(rest, ROW_END);
  }
  // Nothing may follow the tail, and no extra row may come before it.
  require(rest == TAIL, "the HTML does not end with its fixed tail");
}

// ---- The two exports ------------------------------------------------------------------------

void check_results(const std::vector<HashResult>& results) {
  std::vector<std::vector<std::string>> csv;
  std::vector<std::vector<Cell>> html;
  for (const auto& result : results) {
    // A result list's CSV has no header row, unlike the report's.
    csv.push_back({result.type, result.hash});
    html.push_back({{result.type, false}, {result.hash, true}});
  }
  // CSV and HTML carry bytes as they are; JSON texts come from the page and are always UTF-8.
  check_csv(core::render_csv(results), csv);
  check_html(core::render_html(results), core::render_html({}), html);
  // Only the JSON check gets copies repaired to UTF-8; CSV and HTML are checked against the raw
  // bytes.
  std::vector<HashResult> utf8 = results;
  for (auto& result : utf8) {
    result.type = to_valid_utf8(result.type);
    result.hash = to_valid_utf8(result.hash);
  }
  check_json(utf8);
}

// Indexed by the verdict's numeric value, so its order must follow `ReportVerdict`; the fuzzer
// only makes values inside this range.
constexpr std::string_view VERDICT_WORDS[] = {
    "OK",         "mismatch",           "missing",
    "unreadable", "not a regular file", "unsupported algorithm",
    "not checked"};

void check_report(const std::vector<core::ReportRow>& rows) {
  // The report's CSV starts with this header row, which the HTML check does not expect among its
  // rows.
  std::vector<std::vector<std::string>> csv = {
      {"Line", "File", "Algorithm", "Verdict", "Expected hash", "Actual hash", "Reason"}};
  std::vector<std::vector<Cell>> html;
  for (const auto& row : rows) {
    // Written in decimal, so a line of 18446744073709551615 is expected as those twenty digits.
    const std::string line = std::to_string(row.line);
    // The file column carries the display form of the path, not its raw bytes.
    const std::string file = display_path(row.path);
    const std::string verdict(VERDICT_WORDS[static_cast<std::size_t>(row.verdict)]);
    // An absent digest or reason is an empty cell in CSV and HTML. The JSON keeps the difference:
    // `actual` is null and `reason` is left out.
    const std::string actual = row.actual.value_or("");
    const std::string reason = row.reason.value_or("");
    csv.push_back({line, file, row.algorithm, verdict, row.expected, actual, reason});
    html.push_back({{line, false},
                    {file, false},
                    {row.algorithm, false},
                    {verdict, false},
                    {row.expected, true},
                    {actual, true},
                    {reason, false}});
  }
  check_csv(core::render_report_csv(rows), csv);
  check_html(core::render_report_html(rows), core::render_report_html({}), html);

  // The path is not repaired here; it is compared through `display_path` below.
  std::vector<core::ReportRow> utf8 = rows;
  for (auto& row : utf8) {
    row.algorithm = to_valid_utf8(row.algorithm);
    row.expected = to_valid_utf8(row.expected);
    row.actual = row.actual ? std::optional(to_valid_utf8(*row.actual)) : std::nullopt;
    row.reason = row.reason ? std::optional(to_valid_utf8(*row.reason)) : std::nullopt;
  }
  const std::string text = core::render_report_json(utf8);
  const auto value = nlohmann::ordered_json::parse(text, nullptr, false);
  require(!value.is_discarded() && value.is_array() && value.size() == utf8.size(),
          "the report's JSON does not parse as an array of its rows");
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto& row = utf8[i];
    const auto& element = value[i];
    require(element.at("line") == row.line && element.at("file") == display_path(row.path) &&
                element.at("algorithm") == row.algorithm &&
                element.at("expected") == row.expected &&
                element.at("verdict") == VERDICT_WORDS[static_cast<std::size_t>(row.verdict)],
            "a report's JSON element reads back differently");
    // A present digest must match; an absent one must still appear as null.
    require(row.actual ? element.at("actual") == *row.actual : element.at("actual").is_null(),
            "a report's digest reads back differently");
    // An absent reason must leave no key at all.
    require(row.reason ? element.at("reason") == *row.reason : !element.contains("reason"),
            "a report's reason reads back differently");
  }
  // The same byte-for-byte check as for a result list.
  require(value.dump(2) + "\n" == text, "the report's JSON differs from a standard pretty print");
}

// One byte decides presence; with no input left `ConsumeBool` gives false, so the value is absent.
std::optional<std::string> maybe_string(FuzzedDataProvider& input) {
  if (!input.ConsumeBool()) {
    return std::nullopt;
  }
  return input.ConsumeRandomLengthString(128);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  std::vector<HashResult> results;
  // At most 16 results. The loop also stops when the bytes run out, so a short input gives fewer,
  // and none checks the empty renders.
  const std::size_t count = input.ConsumeIntegralInRange<std::size_t>(0, 16);
  for (std::size_t i = 0; i < count && input.remaining_bytes() > 0; ++i) {
    std::string type = input.ConsumeRandomLengthString(256);
    std::string hash = input.ConsumeRandomLengthString(256);
    results.push_back({std::move(type), std::move(hash)});
  }
  check_results(results);

  std::vector<core::ReportRow> rows;
  const std::size_t lines = input.ConsumeIntegralInRange<std::size_t>(0, 8);
  for (std::size_t i = 0; i < lines && input.remaining_bytes() > 0; ++i) {
    core::ReportRow row;
    // The full 64-bit range, to test the widest decimal line numbers.
    row.line = input.ConsumeIntegral<std::uint64_t>();
    // Kept inside the table, so `VERDICT_WORDS` is never indexed past its end.
    row.verdict = static_cast<core::ReportVerdict>(
        input.ConsumeIntegralInRange<std::size_t>(0, std::size(VERDICT_WORDS) - 1));
    row.path = input.ConsumeRandomLengthString(128);
    row.algorithm = input.ConsumeRandomLengthString(32);
    row.expected = input.ConsumeRandomLengthString(128);
    row.actual = maybe_string(input);
    row.reason = maybe_string(input);
    rows.push_back(std::move(row));
  }
  // The report uses whatever bytes the results left, so one input tests both exports.
  check_report(rows);
  return 0;
}
