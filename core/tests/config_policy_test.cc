/*
 * Pins the build-time configuration the page sees: the exact policy text for a connect origin,
 * when BuildSettings yields an update endpoint and origin, the JSON handed to the page, and the
 * allow-lists for plugin calls and opener URLs. Most tests are tables checked under SCOPED_TRACE,
 * so a failure names its case.
 */
#include <gtest/gtest.h>

#include "core/config/app_config.h"
#include "core/config/permissions.h"

namespace tarnvell::config {
namespace {

// The origin is appended after 'self' inside connect-src; the other six directives do not depend
// on it.
TEST(ContentSecurityPolicy, HasTheSevenDirectivesInOrder) {
  EXPECT_EQ(content_security_policy("https://updates.example.org"),
            "default-src 'self'; connect-src 'self' https://updates.example.org; "
            "style-src 'self' 'unsafe-inline'; img-src 'self' data:; font-src 'self' data:; "
            "object-src 'none'; base-uri 'self'");
}

// Default settings give an empty origin, and then connect-src holds 'self' alone, with no trailing
// space.
TEST(ContentSecurityPolicy, AdmitsNoOutsideOriginWithoutAVersionService) {
  EXPECT_EQ(content_security_policy(connect_origin({})),
            "default-src 'self'; connect-src 'self'; "
            "style-src 'self' 'unsafe-inline'; img-src 'self' data:; font-src 'self' data:; "
            "object-src 'none'; base-uri 'self'");
}

TEST(BuildSettings, NameAVersionServiceOnlyWithBothOriginAndPath) {
  struct Case {
    const char* name;
    BuildSettings settings;
    const char* endpoint;
    const char* origin;
  };

  const Case cases[] = {
      {"both",
       {"https://updates.example.org", "/api/v1/version/id", "", ""},
       "https://updates.example.org/api/v1/version/id",
       "https://updates.example.org"},
      {"loopback with a port",
       {"http://127.0.0.1:47613", "/v", "", ""},
       "http://127.0.0.1:47613/v",
       "http://127.0.0.1:47613"},
      // Half a service is none, and then the policy admits no outside origin either.
      {"origin only", {"https://updates.example.org", "", "", ""}, "", ""},
      {"path only", {"", "/api/v1/version/id", "", ""}, "", ""},
      {"neither", {}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(update_endpoint(c.settings), c.endpoint);
    EXPECT_EQ(connect_origin(c.settings), c.origin);
  }
}

// Keys come out in alphabetical order, and updateEndpoint holds the joined endpoint rather than
// the two halves. Empty settings still give all three keys, each an empty string.
TEST(BuildSettings, ReachThePageAsOneJsonObject) {
  EXPECT_EQ(
      page_config_json({"https://u.example.org", "/v/1", "https://www.example.org/",
                        "https://www.example.org/gpl-3.0.pdf"}),
      R"({"licenseUrl":"https://www.example.org/gpl-3.0.pdf",)"
      R"("updateEndpoint":"https://u.example.org/v/1","websiteUrl":"https://www.example.org/"})");
  EXPECT_EQ(page_config_json({}), R"({"licenseUrl":"","updateEndpoint":"","websiteUrl":""})");
  // A value is always data: quotes and script-breaking text stay inside its string.
  EXPECT_EQ(
      page_config_json({"", "", "https://x.example/\"};alert(1)//", ""}),
      R"({"licenseUrl":"","updateEndpoint":"","websiteUrl":"https://x.example/\"};alert(1)//"})");
}

// Reads the settings compiled into this build rather than a literal, so it holds whether or not
// the build names a version service.
TEST(BuildSettings, ThisBuildsServiceIsWholeOrAbsent) {
  const BuildSettings settings = build_settings();
  EXPECT_EQ(settings.update_origin.empty(), settings.update_path.empty());
  EXPECT_EQ(update_endpoint(settings).empty(), connect_origin(settings).empty());
}

// Matching is exact and case-sensitive: an upper-case name, a trailing space and the empty string
// are refused, as are the plugins' other commands.
TEST(Permissions, GrantsOnlyTheOpenDialogTheOpenerAndTheVersion) {
  struct Case {
    const char* command;
    bool granted;
  };

  const Case cases[] = {
      // The three services the page uses.
      {"plugin:dialog|open", true},
      {"plugin:opener|open_url", true},
      {"plugin:app|version", true},
      // Every other one, and near misses of the granted names.
      {"plugin:dialog|save", false},
      {"plugin:dialog|message", false},
      {"plugin:dialog|ask", false},
      {"plugin:opener|open_path", false},
      {"plugin:os|hostname", false},
      {"plugin:fs|read_file", false},
      {"plugin:dialog|OPEN", false},
      {"plugin:dialog|open ", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(is_granted_plugin_call(c.command), c.granted);
  }
}

// Schemes match without regard to case. A web URL also needs a host and may hold no space or
// newline. A bare "mailto:" is refused, and so is the program's own scheme.
TEST(Permissions, OpenerAcceptsOnlyMailTelephoneAndWebUrls) {
  struct Case {
    const char* url;
    bool allowed;
  };

  const Case cases[] = {
      {"https://www.virustotal.com/gui/file/abc", true},
      {"http://example.org/", true},
      {"HTTPS://EXAMPLE.ORG/", true},
      {"mailto:someone@example.org", true},
      {"tel:+441234567", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"data:text/html,<script>alert(1)</script>", false},
      {"ftp://example.org/", false},
      {"/etc/passwd", false},
      {"relative/path", false},
      {"https://", false},
      {"https:///etc/passwd", false},
      {"mailto:", false},
      {"https://example.org/a b", false},
      {"https://example.org/\n--flag", false},
      {"", false},
      {"tarnvell://localhost/", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(is_allowed_opener_url(c.url), c.allowed);
  }
}

}  // namespace
}  // namespace tarnvell::config
