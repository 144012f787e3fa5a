// The Nemo actions and the Dolphin service menus as their file managers read them: each a valid
// key file of its kind (desktop-file-validate for the service menus, Nemo's own keys and values for
// the actions), named in every language, and with an Exec line that, expanded the way its file
// manager expands it, starts Tarnvell with the selection.
#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/testing/fakes.h"

namespace {

namespace fs = std::filesystem;
using tarnvell::core::testing::TempDir;
using tarnvell::core::testing::write_file;

// The menu files' folder comes from the build as TARNVELL_MENUS_DIR.
const fs::path MENUS = TARNVELL_MENUS_DIR;
// Every translated key must exist, and differ from the untranslated one, in each of these ten
// languages.
const std::vector<std::string> LANGUAGES = {"de", "es", "fr", "it", "ja",
                                            "nl", "pt", "ru", "tr", "uk"};

// Sorted because directory_iterator gives no fixed order, which keeps the SCOPED_TRACE output
// stable between runs.
std::vector<fs::path> menus_in(const char* folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(MENUS / folder)) {
    files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

struct KeyFile {
  explicit KeyFile(const fs::path& path) {
    GError* error = nullptr;
    // G_KEY_FILE_KEEP_TRANSLATIONS keeps the "Name[de]"-style keys of every language, not just the
    // current locale's, so keys() lists them and get() can read them by their literal name.
    loaded = g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_KEEP_TRANSLATIONS, &error);
    // On a failed load `loaded` stays false and `problem` carries GLib's message for the test's
    // assertion.
    if (error != nullptr) {
      problem = error->message;
      g_error_free(error);
    }
  }

  ~KeyFile() { g_key_file_free(file); }

  KeyFile(const KeyFile&) = delete;
  KeyFile& operator=(const KeyFile&) = delete;

  std::string get(const char* group, const char* key) const {
    // A missing group or key yields an empty string, which is how the tests below express absence.
    g_autofree char* value = g_key_file_get_string(file, group, key, nullptr);
    return value != nullptr ? value : "";
  }

  std::vector<std::string> keys(const char* group) const {
    std::vector<std::string> names;
    g_auto(GStrv) found = g_key_file_get_keys(file, group, nullptr, nullptr);
    // g_key_file_get_keys gives null for a missing group, which yields an empty vector.
    for (char** key = found; key != nullptr && *key != nullptr; ++key) {
      names.emplace_back(*key);
    }
    return names;
  }

  // Created at member initialisation, before the constructor body loads into it.
  GKeyFile* file = g_key_file_new();
  bool loaded = false;
  std::string problem;
};

// For key "Name" and language "de" it reads "Name[de]": it must be non-empty and differ from the
// value of "Name", so a copied English text fails.
void expect_every_language(const KeyFile& menu, const char* group, const char* key) {
  EXPECT_FALSE(menu.get(group, key).empty()) << key;
  for (const std::string& language : LANGUAGES) {
    const std::string localized = std::string(key) + "[" + language + "]";
    EXPECT_FALSE(menu.get(group, localized.c_str()).empty()) << localized;
    EXPECT_NE(menu.get(group, localized.c_str()), menu.get(group, key)) << localized;
  }
}

TEST(NemoActions, HoldOnlyNemosKeysWithValuesItReads) {
  const std::set<std::string> known = {"Active",     "Name",         "Comment",   "Exec",
                                       "Icon-Name",  "Stock-Id",     "Selection", "Extensions",
                                       "Mimetypes",  "Separator",    "Quote",     "Dependencies",
                                       "Conditions", "EscapeSpaces", "Terminal"};
  // Besides these keywords the loop below accepts any string of digits.
  const std::set<std::string> selections = {"s", "m", "any", "notnone", "none"};
  const auto actions = menus_in("nemo");
  // Four actions: calculate hashes, verify checksums, compare files and compare folders, as
  // FileManagerMenus also names them.
  ASSERT_EQ(actions.size(), 4u);
  for (const fs::path& path : actions) {
    SCOPED_TRACE(path.filename().native());
    const KeyFile action(path);
    ASSERT_TRUE(action.loaded) << action.problem;
    gsize groups = 0;
    // Only the number of groups is wanted, so the list is freed at once.
    g_strfreev(g_key_file_get_groups(action.file, &groups));
    EXPECT_EQ(groups, 1u);
    for (const std::string& key : action.keys("Nemo Action")) {
      // Cuts a locale suffix before the lookup, so "Name[de]" is checked as "Name"; a key without
      // "[" is kept whole because find returns npos.
      EXPECT_TRUE(known.contains(key.substr(0, key.find('[')))) << key;
    }
    expect_every_language(action, "Nemo Action", "Name");
    expect_every_language(action, "Nemo Action", "Comment");
    const std::string selection = action.get("Nemo Action", "Selection");
    EXPECT_TRUE(selections.contains(selection) ||
                selection.find_first_not_of("0123456789") == std::string::npos)
        << selection;
    // At least one of Extensions and Mimetypes must be set.
    EXPECT_NE(action.get("Nemo Action", "Extensions") + action.get("Nemo Action", "Mimetypes"), "");
    // "double" is the quoting that expand reproduces when it puts paths in for %F.
    EXPECT_EQ(action.get("Nemo Action", "Quote"), "double");
    EXPECT_EQ(action.get("Nemo Action", "Dependencies"), "tarnvell;");
  }
}

TEST(DolphinServiceMenus, AreValidDesktopEntriesForLocalFiles) {
  const auto menus = menus_in("dolphin");
  ASSERT_EQ(menus.size(), 4u);
  for (const fs::path& path : menus) {
    SCOPED_TRACE(path.filename().native());
    // g_spawn_command_line_sync splits the line like a shell, so the quotes keep the path one
    // argument even if it holds spaces.
    const std::string command = "desktop-file-validate '" + path.native() + "'";
    g_autofree gchar* output = nullptr;
    g_autofree gchar* errors = nullptr;
    gint status = 0;
    ASSERT_TRUE(g_spawn_command_line_sync(command.c_str(), &output, &errors, &status, nullptr));
    // A non-zero exit status fails the check, showing what the validator printed.
    EXPECT_TRUE(g_spawn_check_wait_status(status, nullptr)) << output << errors;
    // Its warnings and hints count too: it prints nothing for a file it has nothing to say of.
    EXPECT_STREQ(output, "");
    EXPECT_STREQ(errors, "");

    const KeyFile menu(path);
    ASSERT_TRUE(menu.loaded) << menu.problem;
    EXPECT_EQ(menu.get("Desktop Entry", "X-KDE-Protocols"), "file");
    EXPECT_EQ(menu.get("Desktop Entry", "NoDisplay"), "true");
    // Each name in the Actions list names a "Desktop Action" group whose Name must be translated.
    g_auto(GStrv) actions =
        g_key_file_get_string_list(menu.file, "Desktop Entry", "Actions", nullptr, nullptr);
    ASSERT_NE(actions, nullptr);
    for (char** action = actions; *action != nullptr; ++action) {
      const std::string group = std::string("Desktop Action ") + *action;
      expect_every_language(menu, group.c_str(), "Name");
    }
  }
}

// The arguments a command line starts with, each path of `selection` put in for %F the way the
// file manager of `kind` does it: Nemo writes the paths into the line in double quotes
// (Quote=double) and then splits it like a shell, Dolphin puts each path in as an argument of its
// own.
std::vector<std::string> expand(const std::string& kind, const std::string& exec,
                                const std::vector<std::string>& selection) {
  // For Nemo the first %F becomes the quoted paths: {"/home/u/a b.iso", "/home/u/Übersicht.iso"}
  // gives "/home/u/a b.iso" and "/home/u/Übersicht.iso", each wrapped in double quotes and
  // separated by a space, so after the shell-style split each path stays one argument.
  std::string line = exec;
  std::vector<std::string> argv;
  if (kind == "nemo") {
    std::string paths;
    for (const std::string& path : selection) {
      paths += (paths.empty() ? "\"" : " \"") + path + "\"";
    }
    line.replace(line.find("%F"), 2, paths);
  }
  g_auto(GStrv) parsed = nullptr;
  // Both kinds are split like a shell; for Dolphin %F survives the split as its own argument.
  EXPECT_TRUE(g_shell_parse_argv(line.c_str(), nullptr, &parsed, nullptr)) << line;
  for (char** arg = parsed; arg != nullptr && *arg != nullptr; ++arg) {
    // A Dolphin %F argument is replaced by one argument per selected path, in selection order.
    if (kind == "dolphin" && std::string(*arg) == "%F") {
      argv.insert(argv.end(), selection.begin(), selection.end());
    } else {
      argv.emplace_back(*arg);
    }
  }
  return argv;
}

// Runs `argv` with a stand-in `tarnvell` first on PATH and answers the arguments it was given.
std::vector<std::string> run_with_stand_in(const std::vector<std::string>& argv) {
  TempDir bin;
  // The script writes its arguments, a NUL after each; no rename is needed because g_spawn_sync
  // waits for it to exit before the record is read.
  write_file(bin / "tarnvell", "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$(dirname \"$0\")/argv\"\n");
  fs::permissions(bin / "tarnvell", fs::perms::owner_all);
  std::vector<char*> args;
  for (const std::string& arg : argv) {
    args.push_back(const_cast<char*>(arg.c_str()));
  }
  args.push_back(nullptr);
  // The child's environment holds PATH alone, with the script's folder ahead of the test's own
  // PATH.
  const std::string path = bin.path().native() + ":" + g_getenv("PATH");
  const std::string path_variable = "PATH=" + path;
  char* environment[] = {const_cast<char*>(path_variable.c_str()), nullptr};
  gint status = 0;
  GError* error = nullptr;
  // The file managers search PATH for the program: g_spawn does when the child's PATH says so.
  EXPECT_TRUE(g_spawn_sync(nullptr, args.data(), environment, G_SPAWN_SEARCH_PATH_FROM_ENVP,
                           nullptr, nullptr, nullptr, nullptr, &status, &error))
      << (error != nullptr ? error->message : "");
  g_clear_error(&error);
  std::vector<std::string> started;
  const std::string text = tarnvell::core::testing::read_file(bin / "argv");
  // Splits the record at each NUL: "a\0b\0" gives {"a", "b"}, and the final NUL ends the loop.
  for (std::size_t start = 0; start < text.size();) {
    const auto end = text.find('\0', start);
    started.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return started;
}

TEST(FileManagerMenus, ExecLinesStartTarnvellWithTheSelection) {
  struct Case {
    const char* kind;
    const char* file;
    const char* group;
    std::vector<std::string> selection;
    std::vector<std::string> expected;
  };

  // One path has a space and one a non-ASCII letter, so the quoting and the encoding are both
  // tested.
  const std::vector<std::string> two = {"/home/u/a b.iso", "/home/u/Übersicht.iso"};
  const std::vector<std::string> one = {"/home/u/SHA256SUMS"};
  // What Compare is expected to pass: the flag, then both paths in selection order.
  std::vector<std::string> compare = {"--compare"};
  compare.insert(compare.end(), two.begin(), two.end());
  const Case cases[] = {
      {"nemo", "tarnvell-calculate-hashes.nemo_action", "Nemo Action", two, two},
      {"nemo", "tarnvell-verify-checksums.nemo_action", "Nemo Action", one, one},
      {"nemo", "tarnvell-compare-files.nemo_action", "Nemo Action", two, compare},
      {"nemo", "tarnvell-compare-folders.nemo_action", "Nemo Action", two, compare},
      {"dolphin", "tarnvell-calculate-hashes.desktop", "Desktop Action calculateHashes", two, two},
      {"dolphin", "tarnvell-verify-checksums.desktop", "Desktop Action verifyChecksums", one, one},
      {"dolphin", "tarnvell-compare-files.desktop", "Desktop Action compare", two, compare},
      {"dolphin", "tarnvell-compare-folders.desktop", "Desktop Action compare", two, compare},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const KeyFile menu(MENUS / c.kind / c.file);
    ASSERT_TRUE(menu.loaded) << menu.problem;
    const auto argv = expand(c.kind, menu.get(c.group, "Exec"), c.selection);
    ASSERT_FALSE(argv.empty());
    // The program must be named bare, so it is looked up on PATH and reaches the script.
    EXPECT_EQ(argv.front(), "tarnvell");
    // The script records "$@", which excludes the program name, so the expected lists hold only
    // the arguments.
    EXPECT_EQ(run_with_stand_in(argv), c.expected);
  }
}

}  // namespace
