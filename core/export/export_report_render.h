// The four export formats of a verified checksum list: a line per entry with its line in the
// list, its file (shown as the page shows it), the algorithm it was checked with, the verdict in
// words ("OK", "not a regular file"), the listed and the computed digest, and the reason when
// there is one. Pure functions; safe from any thread.
#pragma once

#include <span>
#include <string>

#include "core/export/export_model.h"

namespace tarnvell::core {

// Line,File,Algorithm,Verdict,Expected hash,Actual hash,Reason after a header line.
std::string render_report_csv(std::span<const ReportRow> rows);
// An array of {"line","file","algorithm","verdict","expected","actual" (null when none),
// "reason"?}, indented by two.
std::string render_report_json(std::span<const ReportRow> rows);
// A table with the columns of the CSV.
std::string render_report_html(std::span<const ReportRow> rows);
// Each file with its line ("a.iso (line 3)"), then its algorithm and verdict ("  SHA-256: OK",
// "  MD5: missing (reason)"), the expected digest and, when computed, the actual one.
std::string render_report_text(std::span<const ReportRow> rows);

}  // namespace tarnvell::core
