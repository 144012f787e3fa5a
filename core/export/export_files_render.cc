#include "core/export/export_files_render.h"

#include <nlohmann/json.hpp>

#include "core/export/export_render.h"
#include "tarnvell/page_path.h"
#include "tarnvell/utf8_text.h"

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
    "<tr><th>File</th><th>Size</th><th>Status</th><th>Algorithm</th><th>Hash</th></tr>\n"
    "</thead>\n"
    "<tbody>\n";

constexpr std::string_view HTML_TAIL =
    "</tbody>\n"
    "</table>\n"
    "</body>\n"
    "</html>\n";

// "hashed", "failed (reason)", "skipped (reason)", "not hashed".
std::string status_text(const ExportedFile& file) {
  std::string text = file.status == "pending" ? "not hashed" : file.status;
  if (!file.reason.empty()) {
    text += " (" + file.reason + ")";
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
    row(hasher::HashResult{});
    return;
  }
  for (const hasher::HashResult& result : file.hashes) {
    row(result);
  }
}

}  // namespace

std::string render_files_csv(std::span<const ExportedFile> files) {
  std::string out = "File,Size,Status,Algorithm,Hash\n";
  for (const ExportedFile& file : files) {
    const std::string name = csv_field(display_path(file.path));
    const std::string status = csv_field(status_text(file));
    for_each_line(file, [&](const hasher::HashResult& result) {
      out += name + ',' + size_text(file) + ',' + status + ',' + csv_field(result.type) + ',' +
             csv_field(result.hash) + '\n';
    });
  }
  return out;
}

std::string render_files_json(std::span<const ExportedFile> files) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const ExportedFile& file : files) {
    nlohmann::ordered_json entry;
    entry["file"] = display_path(file.path);
    entry["size"] = file.size ? nlohmann::ordered_json(*file.size) : nullptr;
    entry["status"] = file.status == "pending" ? "not hashed" : file.status;
    if (!file.reason.empty()) {
      entry["reason"] = file.reason;
    }
    nlohmann::ordered_json hashes = nlohmann::ordered_json::array();
    for (const hasher::HashResult& result : file.hashes) {
      hashes.push_back({{"type", result.type}, {"hash", result.hash}});
    }
    entry["hashes"] = std::move(hashes);
    list.push_back(std::move(entry));
  }
  return list.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::string render_files_html(std::span<const ExportedFile> files) {
  std::string out(HTML_HEAD);
  for (const ExportedFile& file : files) {
    const std::string name = html_escape(display_path(file.path));
    const std::string status = html_escape(status_text(file));
    for_each_line(file, [&](const hasher::HashResult& result) {
      out += "      <tr><td>" + name + "</td><td>" + size_text(file) + "</td><td>" + status +
             "</td><td>" + html_escape(result.type) + "</td><td><code>" + html_escape(result.hash) +
             "</code></td></tr>\n";
    });
  }
  out += HTML_TAIL;
  return out;
}

std::string render_files_text(std::span<const ExportedFile> files) {
  std::string out;
  for (const ExportedFile& file : files) {
    out += display_path(file.path) + '\n';
    if (file.hashes.empty()) {
      out += "  " + status_text(file) + '\n';
      continue;
    }
    for (const hasher::HashResult& result : file.hashes) {
      out += "  " + result.type + ": " + result.hash + '\n';
    }
  }
  return out;
}

}  // namespace tarnvell::core
