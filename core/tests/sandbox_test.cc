/*
 * Tests is_flatpak, which reports whether the process runs in the sandbox. It checks two markers:
 * an environment variable read through the SandboxMarkers lookup, and a marker path on disk.
 * Either one is enough, and each call checks afresh.
 */
#include "core/commands/sandbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "core/testing/fakes.h"

namespace tarnvell::core {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// The lookup answers flatpak_id for FLATPAK_ID and nothing for any other name, so only that
// variable can count.
SandboxMarkers markers(std::optional<std::string> flatpak_id, fs::path marker) {
  return SandboxMarkers{[flatpak_id](const char* name) -> std::optional<std::string> {
                          return std::string(name) == "FLATPAK_ID" ? flatpak_id : std::nullopt;
                        },
                        std::move(marker)};
}

TEST(IsFlatpak, EitherMarkerCounts) {
  TempDir dir;
  const fs::path absent = dir / "absent";
  const fs::path file = dir / "flatpak-info";
  const fs::path directory = dir / "info-dir";
  const fs::path dangling = dir / "dangling";
  testing::write_file(file, "[Application]\n");
  fs::create_directory(directory);
  fs::create_symlink(dir / "nowhere", dangling);

  struct Case {
    const char* name;
    std::optional<std::string> id;
    fs::path marker;
    bool expected;
  };

  // An empty variable counts as unset, and any non-empty value counts even if it is not UTF-8. The
  // marker counts as a file or a directory but not as a dangling link, so existence is judged
  // through the link.
  const Case cases[] = {
      {"nothing", std::nullopt, absent, false},
      {"empty variable, no marker", "", absent, false},
      {"variable set", "com.bramwick.Tarnvell", absent, true},
      {"variable of raw bytes", std::string("\xFF\xFE"), absent, true},
      {"marker file", std::nullopt, file, true},
      {"marker is a directory", std::nullopt, directory, true},
      {"marker is a dangling link", std::nullopt, dangling, false},
      {"empty variable and marker", "", file, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_flatpak(markers(c.id, c.marker)), c.expected);
  }
}

TEST(IsFlatpak, NothingIsRemembered) {
  TempDir dir;
  const fs::path marker = dir / ".flatpak-info";
  std::optional<std::string> id;
  // The lookup captures id by reference and the marker is looked at on every call, so changing
  // either between calls changes the answer.
  const SandboxMarkers live{[&id](const char*) { return id; }, marker};
  EXPECT_FALSE(is_flatpak(live));
  testing::write_file(marker, "");
  EXPECT_TRUE(is_flatpak(live));
  fs::remove(marker);
  EXPECT_FALSE(is_flatpak(live));
  id = "x";
  EXPECT_TRUE(is_flatpak(live));
}

TEST(IsFlatpak, ReadsTheRealEnvironmentByDefault) {
  TempDir dir;
  // An empty lookup makes is_flatpak read the process environment, so this test sets and clears
  // FLATPAK_ID itself; an empty value again counts as absent.
  const SandboxMarkers real_env{{}, dir / "absent"};
  ::setenv("FLATPAK_ID", "com.bramwick.Tarnvell", 1);
  EXPECT_TRUE(is_flatpak(real_env));
  ::setenv("FLATPAK_ID", "", 1);
  EXPECT_FALSE(is_flatpak(real_env));
  ::unsetenv("FLATPAK_ID");
  EXPECT_FALSE(is_flatpak(real_env));
}

}  // namespace
}  // namespace tarnvell::core
