// What the file managers' extensions share with the core: the settings file and its command, the
// context menu's model, the extensions' words and the Properties' Checksums section.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/commands/command_table.h"
#include "core/commands/file_manager_commands.h"
#include "core/filemanager/checksums_section.h"
#include "core/filemanager/menu_model.h"
#include "core/filemanager/settings_file.h"
#include "core/filemanager/texts.h"
#include "core/testing/fakes.h"
#include "tarnvell/page_path.h"

namespace tarnvell::core {
namespace {

namespace fs = std::filesystem;
using hasher::HashAlgorithm;
using hasher::HashOptions;
using testing::TempDir;

// SHA-256 and MD5 of "abc" (FIPS 180-2 appendix B.1; RFC 1321 appendix A.5).
constexpr const char* SHA256_ABC =
    "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
constexpr const char* MD5_ABC = "900150983cd24fb0d6963f7d28e17f72";

// Starts from a default-constructed HashOptions, which has nothing selected (the empty-list case
// expects {}), so the result holds exactly the listed algorithms.
HashOptions only(std::initializer_list<HashAlgorithm> algorithms) {
  HashOptions options;
  for (const HashAlgorithm algorithm : algorithms) {
    options.select(algorithm);
  }
  return options;
}

// The texts for the "C" language alone, which resolves to English; the verdict and label strings
// below are the English ones.
const FileManagerTexts& english() {
  const std::string_view languages[] = {"C"};
  return texts_for_languages(languages);
}

TEST(FileManagerSettings, ReadsWhatItWritesAndForgivesEdits) {
  struct Case {
    const char* what;
    std::string bytes;
    HashOptions expected;
  };

  // The reader tolerates hand edits: CRLF, blanks around key and values, no final semicolon,
  // unknown or wrongly cased names, and comment lines. Only Algorithms inside [Properties] counts,
  // and its last line wins. A file or group with no such key keeps the default of SHA-256 alone,
  // while an empty value chooses nothing.
  const Case cases[] = {
      {"what the core writes",
       render_file_manager_settings({only({HashAlgorithm::sha512, HashAlgorithm::blake3})}),
       only({HashAlgorithm::sha512, HashAlgorithm::blake3})},
      {"an empty file keeps the default", "", only({HashAlgorithm::sha256})},
      {"no Algorithms line keeps the default", "[Properties]\n", only({HashAlgorithm::sha256})},
      {"an empty list chooses nothing", "[Properties]\nAlgorithms=\n", {}},
      {"spaces, CRLF and a missing last semicolon",
       "[Properties]\r\n  Algorithms = md5 ; crc32\r\n",
       only({HashAlgorithm::md5, HashAlgorithm::crc32})},
      {"unknown names are passed over", "[Properties]\nAlgorithms=sha256;whirlpool;SHA1;\n",
       only({HashAlgorithm::sha256})},
      {"another group's key does not count", "[Menu]\nAlgorithms=md5;\n",
       only({HashAlgorithm::sha256})},
      {"the last of two lines wins", "[Properties]\nAlgorithms=md5;\nAlgorithms=sha1;\n",
       only({HashAlgorithm::sha1})},
      {"comments and a later group", "# note\n[Properties]\nAlgorithms=xxh364;\n[Other]\nx=y\n",
       only({HashAlgorithm::xxh364})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the properties selection is compared.
    EXPECT_EQ(read_file_manager_settings(c.bytes).properties, c.expected);
  }
}

TEST(FileManagerSettings, LivesInTheXdgConfigurationFolder) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> environment;
    std::optional<fs::path> expected;
  };

  // XDG_CONFIG_HOME is used only when it is absolute and not empty; otherwise the folder is
  // HOME/.config/tarnvell, and with neither variable there is no folder at all.
  const Case cases[] = {
      {"XDG_CONFIG_HOME first",
       {{"XDG_CONFIG_HOME", "/cfg"}, {"HOME", "/home/u"}},
       fs::path("/cfg/tarnvell")},
      {"HOME/.config without it", {{"HOME", "/home/u"}}, fs::path("/home/u/.config/tarnvell")},
      {"a relative XDG_CONFIG_HOME is ignored",
       {{"XDG_CONFIG_HOME", "cfg"}, {"HOME", "/home/u"}},
       fs::path("/home/u/.config/tarnvell")},
      {"an empty one too",
       {{"XDG_CONFIG_HOME", ""}, {"HOME", "/h"}},
       fs::path("/h/.config/tarnvell")},
      {"nothing to go by", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Answers from the case's map, and nullptr for a name it lacks, the way getenv does for an
    // unset variable.
    const auto lookup = [&c](const char* name) -> const char* {
      const auto found = c.environment.find(name);
      return found == c.environment.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(settings_folder(lookup), c.expected);
  }
}

TEST(FileManagerSettings, LoadsDefaultsFromWhatIsNoSettingsFile) {
  TempDir dir;
  // A missing path, a folder and a FIFO all load as the default settings instead of failing.
  EXPECT_EQ(load_file_manager_settings(dir / "missing"), FileManagerSettings{});
  EXPECT_EQ(load_file_manager_settings(dir.path()), FileManagerSettings{});
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(load_file_manager_settings(dir / "pipe"), FileManagerSettings{});
  // The file runs past SETTINGS_FILE_LIMIT, and the result is md5 rather than the later sha1: only
  // the part within the limit is read, and it is still parsed.
  testing::write_file(dir / "long", "[Properties]\nAlgorithms=md5;\n" +
                                        std::string(SETTINGS_FILE_LIMIT, '#') +
                                        "\nAlgorithms=sha1;\n");
  EXPECT_EQ(load_file_manager_settings(dir / "long").properties, only({HashAlgorithm::md5}));
}

TEST(SaveFileManagerSettings, WritesThroughTheCommandTable) {
  TempDir dir;
  AppState state;
  testing::FakeWorkers workers;
  testing::FakePlatform platform;
  state.workers = &workers;
  // The folder is given directly rather than found from the environment, and neither it nor its
  // parent exists yet.
  state.file_manager_settings_folder = dir / "config" / "tarnvell";
  const auto handler = make_command_handler(state);

  // properties maps algorithm keys to booleans; the two set true are the selection saved.
  const auto answer = testing::call_command(handler, platform, "save_file_manager_settings",
                                            R"({"properties":{"blake3":true,"md5":true}})");
  const fs::path file = dir / "config" / "tarnvell" / "file-manager.conf";
  ASSERT_TRUE(answer.has_value());
  // The command answers the written file's path as a JSON string.
  EXPECT_EQ(*answer, testing::resolved("\"" + file.native() + "\""));
  EXPECT_EQ(load_file_manager_settings(file).properties,
            only({HashAlgorithm::blake3, HashAlgorithm::md5}));
  // Both folders it made are the user's alone.
  for (const fs::path& folder : {dir / "config", dir / "config" / "tarnvell"}) {
    // Each folder the save created must have permission bits 0700.
    struct stat info {};

    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
  }

  // A properties value that is not an object is refused, and the message names the key in
  // backticks.
  const auto refused =
      testing::call_command(handler, platform, "save_file_manager_settings", R"({"properties":7})");
  ASSERT_TRUE(refused.has_value());
  // The call gets an answer, but a rejected one.
  EXPECT_FALSE(refused->resolved);
  EXPECT_NE(refused->text.find("`properties`"), std::string::npos) << refused->text;
}

TEST(SaveFileManagerSettings, SaysWhyItCannotWrite) {
  TempDir dir;
  testing::write_file(dir / "file", "");

  struct Case {
    const char* what;
    std::optional<fs::path> folder;
    std::string expected;
  };

  // With no folder the error names both variables; with a regular file where a folder must go, the
  // OS error ENOTDIR (20) is passed on.
  const Case cases[] = {
      {"no folder named", std::nullopt,
       "Cannot save the file manager settings: neither XDG_CONFIG_HOME nor HOME names a "
       "configuration folder"},
      {"a file where the folder goes", dir / "file" / "tarnvell",
       "Cannot save the file manager settings: Not a directory (os error 20)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Empty settings are enough, as both cases fail before anything is written.
    const auto saved = save_file_manager_settings(c.folder, {});
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error(), c.expected);
  }

  // Only the write call fails; the folder dir/ok is usable, so the error is the one from writing.
  FileWriteOps full_disk;
  full_disk.write = [](int, const void*, std::size_t) -> ssize_t {
    errno = ENOSPC;
    return -1;
  };
  const auto saved = save_file_manager_settings(dir / "ok", {}, full_disk);
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error(),
            "Cannot save the file manager settings: No space left on device (os error 28)");
}

// A selected item marked local, with its path and kind; remote items in the cases below have the
// flag false.
SelectedItem local(std::string path, ItemKind kind) { return {true, std::move(path), kind}; }

TEST(FileManagerMenu, OffersWhatTheSelectionAllows) {
  using enum MenuCommand;

  struct Case {
    const char* what;
    std::vector<SelectedItem> selection;
    std::vector<MenuEntry> expected;
  };

  // Nothing is offered unless every item is local and is a file or a folder. One file whose name
  // marks a checksum list gets Verify alone. Exactly two items of the same kind also get Compare,
  // and any other mix gets Calculate only. Each entry carries the tarnvell argv with the paths as
  // given, bytes that are not UTF-8 included.
  const Case cases[] = {
      {"nothing selected", {}, {}},
      {"one file", {local("/d/x.iso", ItemKind::file)}, {{calculate, {"tarnvell", "/d/x.iso"}}}},
      {"one folder",
       {local("/d/photos", ItemKind::folder)},
       {{calculate, {"tarnvell", "/d/photos"}}}},
      {"a checksum list alone",
       {local("/d/SHA256SUMS", ItemKind::file)},
       {{verify, {"tarnvell", "/d/SHA256SUMS"}}}},
      {"a folder named like a list is a folder",
       {local("/d/SHA256SUMS", ItemKind::folder)},
       {{calculate, {"tarnvell", "/d/SHA256SUMS"}}}},
      {"two files",
       {local("/d/a", ItemKind::file), local("/d/b c", ItemKind::file)},
       {{calculate, {"tarnvell", "/d/a", "/d/b c"}},
        {compare, {"tarnvell", "--compare", "/d/a", "/d/b c"}}}},
      {"two folders",
       {local("/d/a", ItemKind::folder), local("/e/a", ItemKind::folder)},
       {{calculate, {"tarnvell", "/d/a", "/e/a"}},
        {compare, {"tarnvell", "--compare", "/d/a", "/e/a"}}}},
      {"a list and a file are two files",
       {local("/d/x.sha256", ItemKind::file), local("/d/x", ItemKind::file)},
       {{calculate, {"tarnvell", "/d/x.sha256", "/d/x"}},
        {compare, {"tarnvell", "--compare", "/d/x.sha256", "/d/x"}}}},
      {"a file and a folder",
       {local("/d/a", ItemKind::file), local("/d/b", ItemKind::folder)},
       {{calculate, {"tarnvell", "/d/a", "/d/b"}}}},
      {"three files",
       {local("/a", ItemKind::file), local("/b", ItemKind::file), local("/c", ItemKind::file)},
       {{calculate, {"tarnvell", "/a", "/b", "/c"}}}},
      {"a name that is not UTF-8 goes on as bytes",
       {local("/d/caf\xe9", ItemKind::file)},
       {{calculate, {"tarnvell", "/d/caf\xe9"}}}},
      {"a remote item", {{false, "", ItemKind::file}}, {}},
      {"a remote item with a FUSE path", {{false, "/run/user/1/gvfs/x", ItemKind::file}}, {}},
      {"a file beside a remote one",
       {local("/d/a", ItemKind::file), {false, "", ItemKind::file}},
       {}},
      {"a device", {local("/dev/null", ItemKind::other)}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(menu_entries(c.selection), c.expected);
  }
}

TEST(FileManagerTexts, FollowTheDesktopsLanguage) {
  struct Case {
    std::vector<std::string_view> languages;
    std::string_view expected;
  };

  // Languages are tried in the desktop's order and the first one with texts wins, so fy_NL falls
  // through to nl_NL, and pt_BR ends at pt. A list without a known language, or an empty list,
  // gives English.
  const Case cases[] = {
      {{"de_DE.UTF-8", "de_DE", "de", "C"}, "de"},
      {{"pt_BR.UTF-8", "pt_BR", "pt", "C"}, "pt"},
      {{"sr@latin", "sr", "C"}, "en"},
      {{"fy_NL", "nl_NL", "nl", "C"}, "nl"},
      {{}, "en"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.languages));
    EXPECT_EQ(texts_for_languages(c.languages).language, c.expected);
  }
  // Eleven languages have texts.
  EXPECT_EQ(all_file_manager_texts().size(), 11u);
  EXPECT_EQ(menu_label(english(), MenuCommand::verify), "Verify Checksums");
  // fill_in replaces the {x} placeholder with the list's name.
  EXPECT_EQ(fill_in(english().published_matches, "SHA256SUMS"), "matches SHA256SUMS");
  // Every language keeps the placeholder the verdicts fill in.
  for (const FileManagerTexts& texts : all_file_manager_texts()) {
    SCOPED_TRACE(texts.language);
    EXPECT_NE(texts.published_matches.find("{x}"), std::string_view::npos);
    EXPECT_NE(texts.published_differs.find("{x}"), std::string_view::npos);
  }
}

TEST(ChecksumsSection, ShowsCalculatingThenTheDigests) {
  TempDir dir;
  testing::write_file(dir / "x.iso", "abc");
  const HashOptions chosen = only({HashAlgorithm::sha256, HashAlgorithm::md5});

  // Before the digest arrives: the rows in result order, each still calculating.
  EXPECT_EQ(checksum_rows(chosen, nullptr, english()),
            (std::vector<PropertyRow>{{"SHA-256", "calculating…"}, {"MD5", "calculating…"}}));

  // A fresh CancelToken, not cancelled, so the run finishes and the digests are ready.
  const ChecksumsOutcome outcome =
      calculate_checksums((dir / "x.iso").native(), chosen, hasher::CancelToken{});
  ASSERT_TRUE(std::holds_alternative<ChecksumsReady>(outcome));
  EXPECT_EQ(checksum_rows(chosen, &outcome, english()),
            (std::vector<PropertyRow>{{"SHA-256", SHA256_ABC}, {"MD5", MD5_ABC}}));
}

TEST(ChecksumsSection, GivesThePublishedDigestsVerdict) {
  struct Case {
    const char* what;
    std::string list_name;
    std::string list;
    HashOptions chosen;
    std::vector<PropertyRow> expected;
  };

  // A digest of SHA-256 length that differs from the digest of "abc".
  const std::string other(64, 'f');
  // A list beside the file adds a Published digest row when it names x.iso. It is found by names
  // such as SHA256SUMS or x.iso.md5. Its algorithm is hashed for the verdict even when it is not
  // one of the chosen rows, and a list that names only another file adds no row.
  const Case cases[] = {
      {"a SHA256SUMS that matches",
       "SHA256SUMS",
       std::string(SHA256_ABC) + "  x.iso\n",
       only({HashAlgorithm::sha256}),
       {{"SHA-256", SHA256_ABC}, {"Published digest", "matches SHA256SUMS"}}},
      {"one that does not",
       "SHA256SUMS",
       other + "  x.iso\n",
       only({HashAlgorithm::sha256}),
       {{"SHA-256", SHA256_ABC}, {"Published digest", "does not match SHA256SUMS"}}},
      {"an algorithm the section does not show is calculated for the verdict",
       "x.iso.md5",
       std::string(MD5_ABC) + "  x.iso\n",
       only({HashAlgorithm::sha256}),
       {{"SHA-256", SHA256_ABC}, {"Published digest", "matches x.iso.md5"}}},
      {"a list that names another file",
       "SHA256SUMS",
       other + "  y.iso\n",
       only({HashAlgorithm::sha256}),
       {{"SHA-256", SHA256_ABC}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    testing::write_file(dir / "x.iso", "abc");
    testing::write_file(dir / c.list_name, c.list);
    // The cases share no state: each gets its own folder with x.iso and the list.
    const ChecksumsOutcome outcome =
        calculate_checksums((dir / "x.iso").native(), c.chosen, hasher::CancelToken{});
    EXPECT_EQ(checksum_rows(c.chosen, &outcome, english()), c.expected);
  }
}

TEST(ChecksumsSection, ShowsAFailureInEveryRowAndNothingOnceCancelled) {
  TempDir dir;
  const HashOptions chosen = only({HashAlgorithm::sha256, HashAlgorithm::sha1});
  // The file does not exist, so opening it fails and the outcome carries the OS message.
  const ChecksumsOutcome missing =
      calculate_checksums((dir / "gone").native(), chosen, hasher::CancelToken{});
  const std::string failure = "Failed to open file: No such file or directory (os error 2)";
  ASSERT_TRUE(std::holds_alternative<ChecksumsFailed>(missing));
  EXPECT_EQ(std::get<ChecksumsFailed>(missing).message, failure);
  // The one failure message fills every chosen row.
  EXPECT_EQ(checksum_rows(chosen, &missing, english()),
            (std::vector<PropertyRow>{{"SHA-256", failure}, {"SHA-1", failure}}));

  testing::write_file(dir / "x", "abc");
  hasher::CancelToken token;
  // Cancelled before the run starts, so the outcome is hasher::Cancelled and the rows are the same
  // as before any digest, all still calculating.
  token.cancel();
  const ChecksumsOutcome cancelled = calculate_checksums((dir / "x").native(), chosen, token);
  EXPECT_TRUE(std::holds_alternative<hasher::Cancelled>(cancelled));
  EXPECT_EQ(checksum_rows(chosen, &cancelled, english()),
            checksum_rows(chosen, nullptr, english()));
}

}  // namespace
}  // namespace tarnvell::core
