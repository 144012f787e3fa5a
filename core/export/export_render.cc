#include "core/export/export_render.h"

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
    "<thead>\n"
    "<tr><th>Algorithm</th><th>Hash</th></tr>\n"
    "</thead>\n"
    "<tbody>\n";

constexpr std::string_view HTML_TAIL =
    "</tbody>\n"
    "</table>\n"
    "</body>\n"
    "</html>\n";

static_assert(HTML_HEAD.size() == 567);
static_assert(HTML_TAIL.size() == 34);

std::string json_string(std::string_view text) {
  constexpr std::string_view HEX = "0123456789abcdef";
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default: {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20) {
          out += "\\u00";
          out += HEX[byte >> 4];
          out += HEX[byte & 0x0F];
        } else {
          out += c;
        }
      }
    }
  }
  out += '"';
  return out;
}

}  // namespace

std::string csv_field(std::string_view text) {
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

std::string html_escape(std::string_view text) {
  std::string out;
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

std::string render_csv(std::span<const hasher::HashResult> results) {
  std::string out;
  for (const auto& result : results) {
    out += csv_field(result.type);
    out += ',';
    out += csv_field(result.hash);
    out += '\n';
  }
  return out;
}

std::string render_json(std::span<const hasher::HashResult> results) {
  if (results.empty()) {
    return "[]\n";
  }
  std::string out = "[\n";
  for (std::size_t i = 0; i < results.size(); ++i) {
    out += "  {\n";
    out += "    \"type\": " + json_string(results[i].type) + ",\n";
    out += "    \"hash\": " + json_string(results[i].hash) + "\n";
    out += i + 1 < results.size() ? "  },\n" : "  }\n";
  }
  out += "]\n";
  return out;
}

std::string render_html(std::span<const hasher::HashResult> results) {
  std::string out(HTML_HEAD);
  for (const auto& result : results) {
    out += "      <tr><td>";
    out += html_escape(result.type);
    out += "</td><td><code>";
    out += html_escape(result.hash);
    out += "</code></td></tr>\n";
  }
  out += HTML_TAIL;
  return out;
}

std::string render_text(std::span<const hasher::HashResult> results) {
  std::string out;
  for (const auto& result : results) {
    out += result.type;
    out += ": ";
    out += result.hash;
    out += '\n';
  }
  return out;
}

}  // namespace tarnvell::core
