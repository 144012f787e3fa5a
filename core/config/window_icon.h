// The window icon, compiled into the program: the 32 x 32 image of the icon set as raw pixels,
// four bytes each in red, green, blue, alpha order (not premultiplied), rows top to bottom.
// The definition is generated at build time from icons/32x32.png; the data is constant and may
// be read from any thread.
#pragma once

#include <array>
#include <cstdint>

namespace tarnvell::config {

inline constexpr int WINDOW_ICON_SIZE = 32;

extern const std::array<std::uint8_t, 4096> WINDOW_ICON_RGBA;

static_assert(WINDOW_ICON_SIZE * WINDOW_ICON_SIZE * 4 == 4096);

}  // namespace tarnvell::config
