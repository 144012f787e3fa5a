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

// The maker's services as the build names them (CMake cache settings, none with a default).
// Each is empty when the build names none, and the page then offers nothing that needs it: no
// update check without a version service, no about-page button without its link.
struct BuildSettings {
  std::string_view update_origin;  // scheme://host[:port]; the one outside origin of connect-src
  std::string_view update_path;    // the endpoint's path at that origin
  std::string_view website_url;    // the maker's web site
  std::string_view license_url;    // the licence document
};

// This build's settings.
BuildSettings build_settings();

// Where the page asks for the current version: origin and path, or empty without a service.
std::string update_endpoint(const BuildSettings& settings);

// The outside origin the page may connect to: the service's, or empty without a service.
std::string_view connect_origin(const BuildSettings& settings);

// What the page reads as window.__TARNVELL__.config, a JSON object:
// {"updateEndpoint": ..., "websiteUrl": ..., "licenseUrl": ...}, empty texts for what is unset.
std::string page_config_json(const BuildSettings& settings);

// The seven directives, in order, joined by "; ". An empty origin adds no outside source.
std::string content_security_policy(std::string_view update_origin);

}  // namespace tarnvell::config
