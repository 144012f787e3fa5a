// UTF-8 helpers for texts that leave the core: error messages and paths handed to the page or to
// the system must be valid UTF-8 even when they quote bytes that are not. Pure functions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnvell {

bool is_valid_utf8(std::string_view bytes) noexcept;

// The length of the well-formed sequence that starts at `at`, or 0 when the bytes there are not
// one (a stray continuation byte, an overlong form, a surrogate, a value above U+10FFFF, a cut).
std::size_t valid_utf8_sequence_length(std::string_view bytes, std::size_t at) noexcept;

// Copies valid sequences and writes U+FFFD in place of each maximal invalid subpart.
std::string to_valid_utf8(std::string_view bytes);

}  // namespace tarnvell
