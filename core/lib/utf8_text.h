// UTF-8 helpers for texts that leave the core: error messages and paths handed to the page or to
// the system must be valid UTF-8 even when they quote bytes that are not. Pure functions.
#pragma once

#include <string>
#include <string_view>

namespace tarnvell::core {

bool is_valid_utf8(std::string_view bytes) noexcept;

// Copies valid sequences and writes U+FFFD in place of each maximal invalid subpart.
std::string to_valid_utf8(std::string_view bytes);

}  // namespace tarnvell::core
