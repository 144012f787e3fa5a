// The four export formats of a comparison: a line per path with its verdict in words ("only on the
// left", "failed on the right"), both sizes and both digests where they are known, the other name
// of a moved file and the reason when there is one. Names are shown as the page shows them
// (display_path). Pure functions; safe from any thread.
#pragma once

#include <span>
#include <string>

#include "core/export/export_model.h"

namespace tarnvell::core {

// File,Verdict,Left size,Right size,Algorithm,Left hash,Right hash,Other file,Reason after a
// header line.
std::string render_comparison_csv(std::span<const ComparisonRow> rows);
// An array of {"file","verdict","leftSize","rightSize","algorithm","leftHash","rightHash" (null
// when unknown),"otherFile"?,"reason"?}, indented by two.
std::string render_comparison_json(std::span<const ComparisonRow> rows);
// A table with the columns of the CSV.
std::string render_comparison_html(std::span<const ComparisonRow> rows);
// Each path with its verdict ("a.txt: different"), then what each side holds ("  left: 12 bytes,
// SHA-256 <hex>") and a moved file's other name ("  other file: b.txt").
std::string render_comparison_text(std::span<const ComparisonRow> rows);

}  // namespace tarnvell::core
