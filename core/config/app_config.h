// The program's constant configuration record: identity, the one window, the content-security
// policy, and the grant of shell services to the web document. Nothing here is read at run
// time; the shell consumes these values when it starts.
#pragma once

#include <string>
#include <string_view>

#include "core/config/version.h"  // VERSION, generated from project() in CMakeLists.txt

namespace tarnvell::config {

inline constexpr std::string_view PRODUCT_NAME = "Tarnvell";
inline constexpr std::string_view IDENTIFIER = "com.bramwick.tarnvell";
inline constexpr std::string_view DESCRIPTION = "File and text hash calculator";
inline constexpr std::string_view AUTHORS = "Bramwick <hello@bramwick.example>";

// The private scheme and host the web document is served from. Local storage is keyed by
// origin, so the host must never change between releases.
inline constexpr std::string_view SCHEME = "tarnvell";
inline constexpr std::string_view APP_ORIGIN = "tarnvell://localhost";

struct WindowConfig {
  std::string_view label = "main";
  std::string_view title = PRODUCT_NAME;
  std::string_view content = "index.html";
  int width = 960;
  int height = 560;
  bool resizable = true;
  bool decorations = true;
  bool zoom_hotkeys = false;
};

inline constexpr WindowConfig MAIN_WINDOW{};

// The origin of the version service the page may connect to; a build setting.
std::string_view update_origin();

// The seven directives, in order, joined by "; ".
std::string content_security_policy(std::string_view update_origin);

}  // namespace tarnvell::config
