#include "core/config/app_config.h"

#ifndef TARNVELL_UPDATE_ORIGIN
#error "TARNVELL_UPDATE_ORIGIN must be set by the build"
#endif

namespace tarnvell::config {

std::string_view update_origin() { return TARNVELL_UPDATE_ORIGIN; }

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
