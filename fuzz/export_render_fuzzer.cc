// The export renderers, checked by reading each file back with a reader that shares nothing
// with them: the CSV with libcsv in strict mode, the JSON with nlohmann's parser (and its own
// pretty printer, which must give the same bytes), the HTML with a strict reader of the rows.
// Each must give back exactly the strings that went in, and no input byte may reach the HTML
// as markup.
#include <csv.h>
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/export/export_render.h"
#include "hasher/catalogue.h"
#include "tarnvell/utf8_text.h"

namespace {

using namespace tarnvell;
using hasher::HashResult;

void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "fuzz_export_render: %s\n", what);
    std::abort();
  }
}

// ---- CSV -----------------------------------------------------------------------------------

struct CsvRows {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> current;
};

std::vector<std::vector<std::string>> read_csv(const std::string& text) {
  csv_parser parser;
  require(csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) == 0, "csv_init failed");
  // Spaces and tabs are field content, not padding to trim.
  csv_set_space_func(&parser, [](unsigned char) { return 0; });
  CsvRows out;
  const auto on_field = [](void* bytes, std::size_t length, void* context) {
    auto* rows = static_cast<CsvRows*>(context);
    rows->current.push_back(length == 0 ? std::string()
                                        : std::string(static_cast<const char*>(bytes), length));
  };
  const auto on_row = [](int, void* context) {
    auto* rows = static_cast<CsvRows*>(context);
    rows->rows.push_back(std::move(rows->current));
    rows->current.clear();
  };
  const std::size_t read = csv_parse(&parser, text.data(), text.size(), on_field, on_row, &out);
  require(read == text.size(), "libcsv refused the CSV");
  require(csv_fini(&parser, on_field, on_row, &out) == 0, "libcsv refused the end of the CSV");
  csv_free(&parser);
  return out.rows;
}

void check_csv(const std::vector<HashResult>& results) {
  const auto rows = read_csv(core::render_csv(results));
  require(rows.size() == results.size(), "the CSV has a different number of rows");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    require(rows[i] == std::vector<std::string>{results[i].type, results[i].hash},
            "a CSV row reads back differently");
  }
}

// ---- JSON ----------------------------------------------------------------------------------

void check_json(const std::vector<HashResult>& results) {
  const std::string text = core::render_json(results);
  const auto value = nlohmann::ordered_json::parse(text, nullptr, false);
  require(!value.is_discarded() && value.is_array(), "the JSON does not parse as an array");
  require(value.size() == results.size(), "the JSON has a different number of elements");
  for (std::size_t i = 0; i < results.size(); ++i) {
    const auto& element = value[i];
    require(element.is_object() && element.size() == 2, "a JSON element is not a two-key object");
    require(element.at("type") == results[i].type && element.at("hash") == results[i].hash,
            "a JSON element reads back differently");
  }
  // Escaping only what JSON requires, indented by two: exactly the library's own printing.
  require(value.dump(2) + "\n" == text, "the JSON differs from a standard pretty print");
}

// ---- HTML ----------------------------------------------------------------------------------

constexpr std::string_view ROW_START = "      <tr><td>";
constexpr std::string_view CELL_BREAK = "</td><td><code>";
constexpr std::string_view ROW_END = "</code></td></tr>\n";
constexpr std::string_view TAIL = "</tbody>\n</table>\n</body>\n</html>\n";
constexpr std::string_view HEAD_END = "<tbody>\n";

// Reads escaped text up to the next '<', which only the fixed markup may contain, and undoes
// the five entities; anything else that looks like markup or a stray '&' fails.
std::string read_cell(std::string_view& rest) {
  const auto end = rest.find('<');
  require(end != std::string_view::npos, "an HTML cell does not end");
  const std::string_view cell = rest.substr(0, end);
  rest.remove_prefix(end);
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
      if (cell.substr(i).starts_with(entity)) {
        out += character;
        i += entity.size();
        known = true;
        break;
      }
    }
    require(known, "a bare '&' in an HTML cell");
  }
  return out;
}

void expect_literal(std::string_view& rest, std::string_view literal) {
  require(rest.starts_with(literal), "the HTML's fixed markup is not where it belongs");
  rest.remove_prefix(literal.size());
}

void check_html(const std::vector<HashResult>& results) {
  const std::string text = core::render_html(results);
  const std::string empty = core::render_html({});
  const std::string_view head = std::string_view(empty).substr(0, empty.size() - TAIL.size());
  require(head.ends_with(HEAD_END), "the HTML head has changed shape");
  std::string_view rest = text;
  expect_literal(rest, head);
  for (const auto& result : results) {
    expect_literal(rest, ROW_START);
    require(read_cell(rest) == result.type, "an HTML type cell reads back differently");
    expect_literal(rest, CELL_BREAK);
    require(read_cell(rest) == result.hash, "an HTML hash cell reads back differently");
    expect_literal(rest, ROW_END);
  }
  require(rest == TAIL, "the HTML does not end with its fixed tail");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  std::vector<HashResult> results;
  const std::size_t count = input.ConsumeIntegralInRange<std::size_t>(0, 16);
  for (std::size_t i = 0; i < count && input.remaining_bytes() > 0; ++i) {
    std::string type = input.ConsumeRandomLengthString(256);
    std::string hash = input.ConsumeRandomLengthString(256);
    results.push_back({std::move(type), std::move(hash)});
  }
  // CSV and HTML carry bytes as they are; JSON texts come from the page and are always UTF-8.
  check_csv(results);
  check_html(results);
  std::vector<HashResult> utf8 = results;
  for (auto& result : utf8) {
    result.type = to_valid_utf8(result.type);
    result.hash = to_valid_utf8(result.hash);
  }
  check_json(utf8);
  return 0;
}
