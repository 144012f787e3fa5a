// The four export file formats, rendered byte for byte from a result list. Pure functions of
// their input; safe from any thread. Texts are written as received: no case change, no check
// that digests are hexadecimal.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "hasher/catalogue.h"

namespace tarnvell::core {

// Quoted (with inner quotes doubled) only when the text holds a comma, a double quote, a line
// feed or a carriage return.
std::string csv_field(std::string_view text);

// & < > " ' become entities; everything else is copied.
std::string html_escape(std::string_view text);

std::string render_csv(std::span<const hasher::HashResult> results);
// Pretty-printed with two spaces; only quote, backslash and control characters are escaped, so
// non-ASCII text and the slash stay as they are.
std::string render_json(std::span<const hasher::HashResult> results);
std::string render_html(std::span<const hasher::HashResult> results);
std::string render_text(std::span<const hasher::HashResult> results);

}  // namespace tarnvell::core
