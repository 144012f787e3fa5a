// The four export formats of the many-files table: the same CSV, JSON, HTML and text as a result
// list's, with the file, its size and its status beside each digest. Names are shown as the page
// shows them (display_path). Pure functions; safe from any thread.
#pragma once

#include <span>
#include <string>

#include "core/export/export_model.h"

namespace tarnvell::core {

// One line per digest (a file without digests has one line): File,Size,Status,Algorithm,Hash,
// after a header line.
std::string render_files_csv(std::span<const ExportedFile> files);
// An array of {"file","size","status","reason"?,"hashes":[{"type","hash"}]}, indented by two.
std::string render_files_json(std::span<const ExportedFile> files);
// A table with the columns of the CSV.
std::string render_files_html(std::span<const ExportedFile> files);
// Each file's name on a line of its own, then its digests ("  SHA-256: ...") or its status.
std::string render_files_text(std::span<const ExportedFile> files);

}  // namespace tarnvell::core
