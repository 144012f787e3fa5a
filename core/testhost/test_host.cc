// The program as the end-to-end tests drive it: WebDriver automation allowed, a data directory
// of the test's own (which holds the file managers' settings file too, under config/tarnvell),
// and dialogs and the opener answered from files in a directory the test controls, so a script
// can pick files, save exports and see what would have been opened.
//
//   tarnvell-test-host --data-dir DIR [--dialogs DIR] [--without-services] [--application-id ID]
//                      [ARGUMENT...]
//
// The ARGUMENTs are the program's own command line (paths, --help, --version), read as the
// shipped program reads them. With --application-id the host is single-instance under that id,
// as the shipped program is under its own: a second host started with the same id hands its
// paths to the first one's window. Without it every host has a window of its own, so that tests
// running at the same time never meet on a shared bus.
//
// In the dialogs directory: "open-answer" holds the path the open dialog answers (no file:
// dismissed); an open dialog for several files or a folder answers every line of it, and writes
// its request to "open-request" ("multiple directory" as 0 or 1); "save-answer" the path the save
// dialog answers (no file: dismissed), each answer read as the bytes of its line, so a name need
// not be UTF-8; each save dialog writes its request to "save-request" and the folder it would
// open in to "save-folder"; every URL or path handed to the opener is appended as a line to
// "opened". --without-services runs the program as a build configured without a version service
// and without the maker's links (as the Debian package is built), so one test build covers both.
// The "--automation" WebDriver adds is taken here too.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "core/app/run.h"

namespace {

namespace fs = std::filesystem;

std::optional<std::string> read_answer(const fs::path& file) {
  std::ifstream in(file);
  if (!in) {
    return std::nullopt;
  }
  std::string line;
  std::getline(in, line);
  return line;
}

std::optional<std::vector<std::string>> read_answers(const fs::path& file) {
  std::ifstream in(file);
  if (!in) {
    return std::nullopt;
  }
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) {
      lines.push_back(line);
    }
  }
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path data_dir;
  fs::path dialogs;
  tarnvell::config::BuildSettings settings = tarnvell::config::build_settings();
  std::string application_id;
  std::vector<std::string> program_args;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (options_ended) {
      program_args.push_back(arg);
    } else if (arg == "--data-dir" && i + 1 < argc) {
      data_dir = argv[++i];
    } else if (arg == "--dialogs" && i + 1 < argc) {
      dialogs = argv[++i];
    } else if (arg == "--without-services") {
      settings = {};
    } else if (arg == "--application-id" && i + 1 < argc) {
      application_id = argv[++i];
    } else if (arg != "--automation") {
      options_ended = arg == "--";
      program_args.push_back(arg);
    }
  }
  if (data_dir.empty()) {
    std::cerr << "usage: tarnvell-test-host --data-dir DIR [--dialogs DIR] [--without-services] "
                 "[--application-id ID] [ARGUMENT...]\n";
    return 2;
  }

  tarnvell::shell::ShellOverrides overrides;
  overrides.allow_automation = true;
  if (!dialogs.empty()) {
    fs::create_directories(dialogs);
    overrides.open_dialog = [dialogs] { return read_answer(dialogs / "open-answer"); };
    overrides.choice_dialog = [dialogs](const tarnvell::shell::ChoiceRequest& request) {
      std::ofstream record(dialogs / "open-request", std::ios::trunc);
      record << request.multiple << ' ' << request.directory << '\n';
      return read_answers(dialogs / "open-answer");
    };
    overrides.save_dialog =
        [dialogs](const tarnvell::shell::SaveDialogRequest& request) -> std::optional<fs::path> {
      std::ofstream record(dialogs / "save-request", std::ios::trunc);
      record << request.default_name << '\n' << request.filter_name << '\n';
      for (const auto& extension : request.extensions) {
        record << extension << '\n';
      }
      std::ofstream(dialogs / "save-folder", std::ios::trunc) << request.folder.native() << '\n';
      auto answer = read_answer(dialogs / "save-answer");
      if (!answer) {
        return std::nullopt;
      }
      return fs::path(*answer);
    };
    overrides.opener = [dialogs](std::string_view what) -> tarnvell::Result<void> {
      static std::mutex mutex;
      std::lock_guard lock(mutex);
      std::ofstream log(dialogs / "opened", std::ios::app);
      log << what << '\n';
      return {};
    };
  }
  return tarnvell::core::run_with(std::move(overrides), data_dir, settings, application_id,
                                  program_args);
}
