// The four export formats of a result list, rendered byte for byte: CSV and text lines of
// algorithm and digest, a JSON array of {type, hash}, and the HTML table of both. Pure functions
// of their input; safe from any thread.
#pragma once

#include <span>
#include <string>

#include "hasher/catalogue.h"

namespace tarnvell::core {

std::string render_csv(std::span<const hasher::HashResult> results);
// Pretty-printed with two spaces; only quote, backslash and control characters are escaped, so
// non-ASCII text and the slash stay as they are.
std::string render_json(std::span<const hasher::HashResult> results);
std::string render_html(std::span<const hasher::HashResult> results);
std::string render_text(std::span<const hasher::HashResult> results);

}  // namespace tarnvell::core
