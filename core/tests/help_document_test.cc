/*
 * Tests how the help PDF is located and opened. help_document_candidates builds an ordered list of
 * paths, and find_help_document picks the first one that resolves to a regular file.
 * open_help_documentation then hands that path to the platform's opener or reports why it could
 * not. Layout creates a temporary resource directory and a temporary sandbox prefix, so the search
 * runs against real files; FakePlatform records each opened path and can be told to fail.
 */
#include "core/commands/help_document.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "core/testing/fakes.h"

namespace tarnvell::core {
namespace {

namespace fs = std::filesystem;
using testing::FakePlatform;
using testing::TempDir;
using testing::write_file;

// The one-argument form uses the fixed /app prefix; an empty resource directory drops its
// candidate instead of producing a relative docs/help.pdf.
TEST(HelpDocumentCandidates, ResourceDirectoryFirstThenTheTwoSandboxPlaces) {
  EXPECT_EQ(
      help_document_candidates("/usr/share/tarnvell"),
      (std::vector<fs::path>{"/usr/share/tarnvell/docs/help.pdf", "/app/lib/Tarnvell/docs/help.pdf",
                             "/app/share/tarnvell/docs/help.pdf"}));
  // No resource directory: that candidate is left out.
  EXPECT_EQ(help_document_candidates(""),
            (std::vector<fs::path>{"/app/lib/Tarnvell/docs/help.pdf",
                                   "/app/share/tarnvell/docs/help.pdf"}));
}

// A resource directory and a stand-in for the sandbox prefix, both empty at first.
struct Layout {
  TempDir root;
  // resources and prefix are initialised from root in declaration order, so root must stay
  // declared before them.
  fs::path resources = root / "resources";
  fs::path prefix = root / "app";

  // Only the docs directories are created, so no candidate exists until a test writes the help.pdf
  // it needs.
  Layout() {
    fs::create_directories(resources / "docs");
    fs::create_directories(prefix / "lib" / "Tarnvell" / "docs");
    fs::create_directories(prefix / "share" / "tarnvell" / "docs");
  }

  std::vector<fs::path> candidates() const { return help_document_candidates(resources, prefix); }

  fs::path in_resources() const { return resources / "docs" / "help.pdf"; }

  fs::path in_lib() const { return prefix / "lib" / "Tarnvell" / "docs" / "help.pdf"; }

  fs::path in_share() const { return prefix / "share" / "tarnvell" / "docs" / "help.pdf"; }
};

// Copies exist in both the resource directory and share; candidate order decides, so the first one
// is returned.
TEST(FindHelpDocument, TheResourceDirectorysCopyWins) {
  Layout layout;
  write_file(layout.in_resources(), "%PDF");
  write_file(layout.in_share(), "%PDF");
  EXPECT_EQ(find_help_document(layout.candidates()), layout.in_resources());
}

// A directory named help.pdf and a dangling symlink are both passed over, so the search falls
// through to the third candidate.
TEST(FindHelpDocument, PassesOverWhatIsNotARegularFile) {
  Layout layout;
  write_file(layout.in_share(), "%PDF");
  fs::create_directory(layout.in_resources());                       // a directory named help.pdf
  fs::create_symlink(layout.root / "missing.pdf", layout.in_lib());  // dangling
  EXPECT_EQ(find_help_document(layout.candidates()), layout.in_share());
}

// The link is followed to decide that its target is a regular file, but the link's own path is
// what is returned.
TEST(FindHelpDocument, ALinkToARegularFileCounts) {
  Layout layout;
  write_file(layout.root / "real.pdf", "%PDF");
  fs::create_symlink(layout.root / "real.pdf", layout.in_lib());
  EXPECT_EQ(find_help_document(layout.candidates()), layout.in_lib());
}

TEST(OpenHelpDocumentation, OpensTheFoundPath) {
  Layout layout;
  write_file(layout.in_lib(), "%PDF");
  FakePlatform platform;
  ASSERT_TRUE(open_help_documentation(platform, layout.candidates()).has_value());
  EXPECT_EQ(platform.opened(), std::vector<fs::path>{layout.in_lib()});
}

// With no candidate present, the error names the relative docs/help.pdf and the opener is never
// called.
TEST(OpenHelpDocumentation, NothingFoundAnswersTheErrorAndStartsNoViewer) {
  Layout layout;
  FakePlatform platform;
  auto opened = open_help_documentation(platform, layout.candidates());
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error(), "Help documentation file (docs/help.pdf) could not be found");
  EXPECT_TRUE(platform.opened().empty());
}

// The opener's error text is appended after a fixed prefix.
TEST(OpenHelpDocumentation, AnOpenerFailureIsPassedOn) {
  Layout layout;
  write_file(layout.in_resources(), "%PDF");
  FakePlatform platform;
  platform.open_answer = fail("no application is registered for application/pdf");
  auto opened = open_help_documentation(platform, layout.candidates());
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error(),
            "Failed to open help documentation: no application is registered for "
            "application/pdf");
}

// The directory name holds the byte 0xFF, which is not valid UTF-8; the opener receives that byte
// replaced by EF BF BD, the UTF-8 form of U+FFFD.
TEST(OpenHelpDocumentation, APathThatIsNotUtf8IsHandedOverWithReplacementCharacters) {
  TempDir root;
  const fs::path odd = root / "r\xFFs";
  fs::create_directories(odd / "docs");
  write_file(odd / "docs" / "help.pdf", "%PDF");
  FakePlatform platform;
  ASSERT_TRUE(open_help_documentation(platform, help_document_candidates(odd, root / "app")));
  ASSERT_EQ(platform.opened().size(), 1u);
  EXPECT_EQ(platform.opened()[0], root / "r\xEF\xBF\xBDs" / "docs" / "help.pdf");
}

}  // namespace
}  // namespace tarnvell::core
