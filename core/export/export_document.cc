/*
 * Builds the pieces every export shares: CSV quoting and rows, HTML escaping, and a whole HTML
 * document gathered in one string. HtmlTable's constructor writes the fixed head and the header
 * row and then opens the body. Each call to row() appends one line, and finish() adds the tail and
 * hands the text over. The calls must therefore come in that order: construct, add rows, then call
 * finish once on the moved table.
 */
#include "core/export/export_document.h"

namespace tarnvell::core {
namespace {

constexpr std::string_view HTML_HEAD =
    "<!doctype html>\n"
    "<html lang=\"en\">\n"
    "<head>\n"
    "<meta charset=\"UTF-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">\n"
    "<title>Tarnvell Export</title>\n"
    "<style>\n"
    ":root { color-scheme: light dark; }\n"
    "body { font-family: system-ui, -apple-system, sans-serif; margin: 2rem; }\n"
    "table { border-collapse: collapse; width: 100%; }\n"
    "th, td { border: 1px solid #8884; padding: 0.5rem 0.75rem; text-align: left; }\n"
    "code { word-break: break-all; }\n"
    "</style>\n"
    "</head>\n"
    "<body>\n"
    "<h1>Tarnvell Export</h1>\n"
    "<table>\n"
    "<thead>\n";

constexpr std::string_view HTML_BODY_START =
    "</thead>\n"
    "<tbody>\n";

constexpr std::string_view HTML_TAIL =
    "</tbody>\n"
    "</table>\n"
    "</body>\n"
    "</html>\n";

// Indented as the rows of the first exports were, which readers' files keep.
constexpr std::string_view ROW_START = "      <tr>";

}  // namespace

std::string csv_field(std::string_view text) {
  // Text is quoted only when needed: a,b becomes "a,b", say "x" becomes "say ""x""", and text
  // without these characters is copied unchanged.
  if (text.find_first_of(",\"\n\r") == std::string_view::npos) {
    return std::string(text);
  }
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"') {
      out += '"';
    }
    out += c;
  }
  out += '"';
  return out;
}

namespace {

// Both overloads share this template; each field only has to convert to string_view, which both
// std::string_view and std::string do.
template <class Fields>
void append_fields(std::string& out, const Fields& fields) {
  // A row with zero fields still produces its line feed, so it writes an empty line.
  bool first = true;
  for (const std::string_view field : fields) {
    if (!first) {
      out += ',';
    }
    first = false;
    out += csv_field(field);
  }
  out += '\n';
}

}  // namespace

void append_csv_row(std::string& out, std::initializer_list<std::string_view> fields) {
  append_fields(out, fields);
}

void append_csv_row(std::string& out, std::span<const std::string> fields) {
  append_fields(out, fields);
}

std::string html_escape(std::string_view text) {
  std::string out;
  // Reserving the input size is enough for text with nothing to escape; each entity then grows the
  // string past that size.
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The header row goes inside the thead that HTML_HEAD opens; HTML_BODY_START then closes it and
// opens the tbody that row() fills.
HtmlTable::HtmlTable(std::initializer_list<std::string_view> headers) : out_(HTML_HEAD) {
  out_ += "<tr>";
  for (const std::string_view header : headers) {
    out_.append("<th>").append(html_escape(header)).append("</th>");
  }
  out_ += "</tr>\n";
  out_ += HTML_BODY_START;
}

void HtmlTable::row(std::initializer_list<HtmlCell> cells) {
  // Data rows start with the ROW_START indent, whereas the header row has none; each cell is
  // escaped and wrapped in code when its flag is set.
  out_ += ROW_START;
  for (const HtmlCell& cell : cells) {
    out_ += cell.code ? "<td><code>" : "<td>";
    out_ += html_escape(cell.text);
    out_ += cell.code ? "</code></td>" : "</td>";
  }
  out_ += "</tr>\n";
}

// It can only be called on an rvalue, which lets the buffer be moved out instead of copied; the
// table is not meant to be used afterwards.
std::string HtmlTable::finish() && {
  out_ += HTML_TAIL;
  return std::move(out_);
}

}  // namespace tarnvell::core
