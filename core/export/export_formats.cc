/*
 * Holds the table of export formats, where each entry has its dialog label, its extension and a
 * renderer for each kind of export; a format is looked up by its exact id.
 */
#include "core/export/export_formats.h"

#include <array>

#include "core/export/export_files_render.h"
#include "core/export/export_render.h"
#include "core/export/export_report_render.h"

namespace tarnvell::core {
namespace {

constexpr std::array<ExportFormat, 4> EXPORT_FORMATS{{
    {"csv", "CSV", "csv", &render_csv, &render_files_csv, &render_report_csv},
    {"json", "JSON", "json", &render_json, &render_files_json, &render_report_json},
    {"html", "HTML", "html", &render_html, &render_files_html, &render_report_html},
    {"txt", "Text", "txt", &render_text, &render_files_text, &render_report_text},
}};

}  // namespace

const ExportFormat* find_export_format(std::string_view id) noexcept {
  // A linear search over the four entries; an unknown id gives null.
  for (const ExportFormat& format : EXPORT_FORMATS) {
    if (format.id == id) {
      return &format;
    }
  }
  return nullptr;
}

}  // namespace tarnvell::core
