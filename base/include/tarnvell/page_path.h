// File names on Linux are any bytes but NUL and '/', so a path need not be UTF-8, while the
// page only holds Unicode strings. Paths cross to the page in a lossless form: valid UTF-8 runs
// as they are, and each byte of an ill-formed run as U+0000 followed by the character of the same
// value (U+0080..U+00FF). A real path never holds NUL, so the escape cannot meet a real name, and
// the form is valid UTF-8 that every JSON writer accepts. Pure functions.
#pragma once

#include <string>
#include <string_view>

#include "tarnvell/result.h"

namespace tarnvell {

// The page form of a path's bytes. `path` holds no NUL (no file system name can).
std::string encode_page_path(std::string_view path);

// The bytes of a page-form path. A NUL that does not escape a byte is refused with
// "Path contains a NUL byte", so "/a/b\u0000tail" never names "/a/b".
Result<std::string> decode_page_path(std::string_view page_text);

// How a path is shown and exported: its bytes as UTF-8, each ill-formed part as U+FFFD.
std::string display_path(std::string_view path);

}  // namespace tarnvell
