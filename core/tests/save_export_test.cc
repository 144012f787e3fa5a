/*
 * Tests the export commands, which ask the platform for a save path and write a rendering there.
 * export_hashes picks a format by its exact name, shows one save dialog with that format's filter,
 * and writes the rendering to the returned path. It answers "true" on success and "false" when the
 * dialog is dismissed. Result lists, the many-files table, verification reports and checksum lists
 * all refuse an empty or relative dialog answer with the same messages.
 */
#include "core/export/save_export.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/export/export_formats.h"
#include "core/export/export_render.h"
#include "core/export/save_checksum_file.h"
#include "core/testing/fakes.h"

namespace tarnvell::core {
namespace {

using testing::FakePlatform;
using testing::read_file;
using testing::TempDir;

// The second result holds markup and a comma, and each expected text comes from the renderers
// themselves rather than being spelled out here.
const std::vector<hasher::HashResult> RESULTS = {{"SHA-256", "abc"}, {"<b>", "a,b"}};

TEST(ExportHashes, EachFormatOffersItsFilterAndWritesItsRendering) {
  struct Case {
    const char* format;
    const char* label;
    const char* extension;
    std::string expected;
  };

  // Expected contents are made by the same render functions the export uses, so this checks that
  // each format reaches its own renderer.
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
    auto answer = export_hashes(platform, c.format, "Tarnvell-Export.x", RESULTS);
    ASSERT_TRUE(answer.has_value()) << answer.error();
    EXPECT_EQ(*answer, "true");
    ASSERT_EQ(platform.dialogs().size(), 1u);
    const shell::SaveDialogRequest request = platform.dialogs()[0];
    EXPECT_EQ(request.default_name, "Tarnvell-Export.x");
    EXPECT_EQ(request.filter_name, c.label);
    EXPECT_EQ(request.extensions, std::vector<std::string>{c.extension});
    EXPECT_EQ(read_file(dir / "chosen"), c.expected);
    // Only "chosen" remains, so no extra or renamed file is left in the directory.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"chosen"});
  }
}

TEST(ExportHashes, AnUnknownFormatAnswersAnErrorWithoutADialog) {
  // Names must match exactly: upper case, an unknown name, the empty string and a trailing space
  // are each refused before any dialog appears.
  for (const char* format : {"CSV", "xml", "", "csv "}) {
    SCOPED_TRACE(format);
    FakePlatform platform;
    auto answer = export_hashes(platform, format, "x", RESULTS);
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(), std::string("Unsupported export format: ") + format);
    EXPECT_TRUE(platform.dialogs().empty());
  }
}

// No save_answer is set, so the fake dialog returns nothing, as a dismissed dialog would.
TEST(ExportHashes, ADismissedDialogAnswersFalseAndWritesNothing) {
  TempDir dir;
  FakePlatform platform;
  auto answer = export_hashes(platform, "csv", "x.csv", RESULTS);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(*answer, "false");
  EXPECT_TRUE(dir.entries().empty());
}

// Every export takes the one road, so every one refuses a dialog's answer it cannot write to in
// the same words.
TEST(SaveExport, EveryExportRefusesAnEmptyOrRelativeAnswerInTheSameWords) {
  const std::vector<ExportedFile> files = {{"a", 1, "hashed", "", {{"MD5", "ab"}}, std::nullopt}};
  const std::vector<ReportRow> report = {
      {1, "a", "MD5", ReportVerdict::ok, "ab", "ab", std::nullopt}};
  const std::vector<ChecksumEntry> entries = {{"a", "900150983cd24fb0d6963f7d28e17f72"}};

  struct Case {
    const char* what;
    std::function<Result<std::string>(shell::Platform&)> run;
  };

  const Case cases[] = {
      {"a result list", [&](shell::Platform& p) { return export_hashes(p, "csv", "x", RESULTS); }},
      {"the many-files table",
       [&](shell::Platform& p) { return export_file_hashes(p, "json", "x", files); }},
      {"a verification report",
       [&](shell::Platform& p) { return export_verify_report(p, "html", "x", report); }},
      {"a checksum list",
       [&](shell::Platform& p) {
         return save_checksum_file(
             p, {ChecksumFormat::gnu, hasher::HashAlgorithm::md5, "x", std::nullopt, entries});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform platform;
    // An empty path and then a relative path are refused with their own messages; each is still a
    // dialog, so two are recorded per case.
    platform.save_answer = std::filesystem::path();
    EXPECT_EQ(
        c.run(platform),
        Result<std::string>(fail("Invalid export path: the save dialog answered an empty path")));
    platform.save_answer = std::filesystem::path("out/list");
    EXPECT_EQ(
        c.run(platform),
        Result<std::string>(fail("Invalid export path: out/list is not an absolute local path")));
    EXPECT_EQ(platform.dialogs().size(), 2u);
  }
}

TEST(SaveExport, AVerificationReportOffersEachFormatsFilterAndWritesItsRendering) {
  // One row has the non-UTF-8 byte 0xE9 in its name and another is a missing file with an OS error
  // text; the expected contents come from the chosen format's own report function.
  const std::vector<ReportRow> report = {
      {3, "r\xe9.iso", "SHA-1", ReportVerdict::mismatch, std::string(40, 'a'), std::string(40, 'b'),
       std::nullopt},
      {4, "gone", "SHA-1", ReportVerdict::missing, std::string(40, 'c'), std::nullopt,
       "No such file or directory (os error 2)"}};
  for (const char* format : {"csv", "json", "html", "txt"}) {
    SCOPED_TRACE(format);
    TempDir dir;
    FakePlatform platform;
    platform.save_answer = dir / "report";
    EXPECT_EQ(export_verify_report(platform, format, "SHA1SUMS-report", report),
              Result<std::string>("true"));
    // Dereferenced without a check because all four names are known formats.
    const ExportFormat& chosen = *find_export_format(format);
    ASSERT_EQ(platform.dialogs().size(), 1u);
    EXPECT_EQ(platform.dialogs()[0].default_name, "SHA1SUMS-report");
    EXPECT_EQ(platform.dialogs()[0].filter_name, chosen.filter_label);
    EXPECT_EQ(platform.dialogs()[0].extensions,
              std::vector<std::string>{std::string(chosen.extension)});
    EXPECT_EQ(read_file(dir / "report"), chosen.report(report));
  }
  FakePlatform platform;
  // Reports use the same format table, so pdf is refused without a dialog.
  EXPECT_EQ(export_verify_report(platform, "pdf", "x", report),
            Result<std::string>(fail("Unsupported export format: pdf")));
  EXPECT_TRUE(platform.dialogs().empty());
}

TEST(ExportHashes, AFailedWritePassesItsErrorOn) {
  TempDir dir;
  FakePlatform platform;
  platform.save_answer = dir / "out.csv";
  // Only write is replaced, and it fails with ENOSPC; the errno text and its number 28 appear in
  // the error, and the empty directory shows no file is left behind.
  FileWriteOps ops{.write = [](int, const void*, std::size_t) -> ssize_t {
    errno = ENOSPC;
    return -1;
  }};
  auto answer = export_hashes(platform, "csv", "out.csv", RESULTS, ops);
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), "Failed to export file: No space left on device (os error 28)");
  EXPECT_TRUE(dir.entries().empty());
}

}  // namespace
}  // namespace tarnvell::core
