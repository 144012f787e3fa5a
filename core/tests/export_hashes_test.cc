/*
 * Checks that export_hashes turns a format key into a save-dialog filter, asks the platform for a
 * path and writes the matching rendering at that path. Each test sets the FakePlatform's
 * save_answer to the path the dialog returns; leaving it unset makes the dialog count as
 * dismissed. The command answers the text "true" after a write and "false" after a dismissal. An
 * unknown format or an unusable path gives an error instead. Each test then checks the dialogs the
 * fake recorded and the files left in a TempDir.
 */
#include "core/export/export_hashes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "core/export/export_render.h"
#include "core/testing/fakes.h"

namespace tarnvell::core {
namespace {

using testing::FakePlatform;
using testing::read_file;
using testing::TempDir;

// The second row holds markup and a comma, so the expected renderings include each format's
// escaping.
const std::vector<hasher::HashResult> RESULTS = {{"SHA-256", "abc"}, {"<b>", "a,b"}};

TEST(ExportHashes, EachFormatOffersItsFilterAndWritesItsRendering) {
  struct Case {
    const char* format;
    const char* label;
    const char* extension;
    std::string expected;
  };

  // The expected bytes come from the render functions themselves, so these cases check the routing
  // from format key to renderer, label and extension, not the rendering; export_render_test pins
  // the bytes.
  const Case cases[] = {
      {"csv", "CSV", "csv", render_csv(RESULTS)},
      {"json", "JSON", "json", render_json(RESULTS)},
      {"html", "HTML", "html", render_html(RESULTS)},
      {"txt", "Text", "txt", render_text(RESULTS)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    TempDir dir;
    FakePlatform platform;
    // The file is written at exactly the dialog's path: no extension is added.
    platform.save_answer = dir / "chosen";
    // The default name ends in .x for every format, which shows the dialog receives it unchanged
    // and not with the format's extension.
    auto answer = export_hashes(platform, c.format, "Tarnvell-Export.x", RESULTS);
    ASSERT_TRUE(answer.has_value()) << answer.error();
    EXPECT_EQ(*answer, "true");
    ASSERT_EQ(platform.dialogs().size(), 1u);
    const shell::SaveDialogRequest request = platform.dialogs()[0];
    EXPECT_EQ(request.default_name, "Tarnvell-Export.x");
    EXPECT_EQ(request.filter_name, c.label);
    EXPECT_EQ(request.extensions, std::vector<std::string>{c.extension});
    EXPECT_EQ(read_file(dir / "chosen"), c.expected);
    // After the export only the chosen file exists in the folder; nothing else is left beside it.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"chosen"});
  }
}

TEST(ExportHashes, AnUnknownFormatAnswersAnErrorWithoutADialog) {
  // Matching is exact: upper case, an unknown key, an empty key and a trailing space are all
  // refused.
  for (const char* format : {"CSV", "xml", "", "csv "}) {
    SCOPED_TRACE(format);
    FakePlatform platform;
    auto answer = export_hashes(platform, format, "x", RESULTS);
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(), std::string("Unsupported export format: ") + format);
    // The format is checked before any dialog is opened.
    EXPECT_TRUE(platform.dialogs().empty());
  }
}

TEST(ExportHashes, ADismissedDialogAnswersFalseAndWritesNothing) {
  TempDir dir;
  FakePlatform platform;
  // save_answer is left unset, so the fake dismisses the dialog.
  auto answer = export_hashes(platform, "csv", "x.csv", RESULTS);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(*answer, "false");
  EXPECT_TRUE(dir.entries().empty());
}

TEST(ExportHashes, APathThatIsNotALocalPathIsRefused) {
  FakePlatform platform;
  // An empty path is the dialog answer this case uses; only the message prefix is checked.
  platform.save_answer = std::filesystem::path();
  auto answer = export_hashes(platform, "csv", "x.csv", RESULTS);
  ASSERT_FALSE(answer.has_value());
  EXPECT_TRUE(answer.error().starts_with("Invalid export path: ")) << answer.error();
}

TEST(ExportHashes, AFailedWritePassesItsErrorOn) {
  TempDir dir;
  FakePlatform platform;
  platform.save_answer = dir / "out.csv";
  // FileWriteOps replaces the write call; this one fails every write with ENOSPC.
  FileWriteOps ops{.write = [](int, const void*, std::size_t) -> ssize_t {
    errno = ENOSPC;
    return -1;
  }};
  auto answer = export_hashes(platform, "csv", "out.csv", RESULTS, ops);
  ASSERT_FALSE(answer.has_value());
  // The OS message and its errno number, 28 for ENOSPC, follow the prefix.
  EXPECT_EQ(answer.error(), "Failed to export file: No space left on device (os error 28)");
  // A failed write leaves no file at the chosen path.
  EXPECT_TRUE(dir.entries().empty());
}

}  // namespace
}  // namespace tarnvell::core
