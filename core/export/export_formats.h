// The export formats (csv, json, html, txt): what the save dialog's filter calls each, and its
// renderer of each thing the page exports (a result list, the many-files table, a verified
// checksum list). Immutable data; safe from any thread.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/export/export_model.h"
#include "hasher/catalogue.h"

namespace tarnvell::core {

struct ExportFormat {
  std::string_view id;            // "csv": matched exactly
  std::string_view filter_label;  // "CSV"
  std::string_view extension;     // "csv"
  std::string (*results)(std::span<const hasher::HashResult> results);
  std::string (*files)(std::span<const ExportedFile> files);
  std::string (*report)(std::span<const ReportRow> rows);
};

const ExportFormat* find_export_format(std::string_view id) noexcept;

}  // namespace tarnvell::core
