#include "core/config/app_config.h"

#include <nlohmann/json.hpp>

#if !defined(TARNVELL_UPDATE_ORIGIN) || !defined(TARNVELL_UPDATE_PATH) || \
    !defined(TARNVELL_WEBSITE_URL) || !defined(TARNVELL_LICENSE_URL)
#error "the build settings must be set by the build, empty or not"
#endif

namespace tarnvell::config {

BuildSettings build_settings() {
  return {TARNVELL_UPDATE_ORIGIN, TARNVELL_UPDATE_PATH, TARNVELL_WEBSITE_URL, TARNVELL_LICENSE_URL};
}

std::string update_endpoint(const BuildSettings& settings) {
  // Half a service is none: a path alone has nowhere to go, and an origin alone is not the
  // product's endpoint.
  if (settings.update_origin.empty() || settings.update_path.empty()) {
    return {};
  }
  return std::string(settings.update_origin) + std::string(settings.update_path);
}

std::string_view connect_origin(const BuildSettings& settings) {
  return update_endpoint(settings).empty() ? std::string_view() : settings.update_origin;
}

std::string page_config_json(const BuildSettings& settings) {
  const nlohmann::json config = {
      {"updateEndpoint", update_endpoint(settings)},
      {"websiteUrl", settings.website_url},
      {"licenseUrl", settings.license_url},
  };
  // The settings are the build's own text; replace rather than throw should one not be UTF-8.
  return config.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string content_security_policy(std::string_view origin) {
  std::string csp = "default-src 'self'; connect-src 'self'";
  if (!origin.empty()) {
    csp += ' ';
    csp += origin;
  }
  csp +=
      "; style-src 'self' 'unsafe-inline'; img-src 'self' data:; font-src 'self' data:; "
      "object-src 'none'; base-uri 'self'";
  return csp;
}

}  // namespace tarnvell::config
