/*
 * Writes and reads the small key file that shares the Properties algorithm choice with the file
 * managers' extensions. Rendering writes one [Properties] group holding an Algorithms list of
 * catalogue keys, each followed by ';'. Reading accepts the same shape and skips comments, blank
 * lines and other groups. load_file_manager_settings reads at most SETTINGS_FILE_LIMIT bytes of a
 * regular file and falls back to defaults whenever the file is missing, unreadable or empty.
 * settings_folder finds its place by XDG_CONFIG_HOME, then HOME.
 */
#include "core/filemanager/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tarnvell::core {
namespace {

constexpr std::string_view GROUP = "[Properties]";
constexpr std::string_view ALGORITHMS_KEY = "Algorithms";

// Strips spaces, tabs and carriage returns at both ends, so CRLF lines read like LF ones; an
// all-blank text gives an empty view.
std::string_view trim(std::string_view text) {
  constexpr std::string_view BLANK = " \t\r";
  const auto first = text.find_first_not_of(BLANK);
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(BLANK) - first + 1);
}

// Each ';'-separated item is trimmed and looked up, and unknown or empty items are skipped, so a
// trailing ';' is harmless; e.g. " a ; ;b;" is read as the items "a", "" and "b".
hasher::HashOptions read_algorithm_list(std::string_view list) {
  hasher::HashOptions options;
  while (!list.empty()) {
    const auto end = list.find(';');
    const std::string_view item = trim(list.substr(0, end));
    if (const auto algorithm = hasher::algorithm_from_key(item)) {
      options.select(*algorithm);
    }
    list = end == std::string_view::npos ? std::string_view{} : list.substr(end + 1);
  }
  return options;
}

// Null and relative values are both rejected, so an empty or relative XDG_CONFIG_HOME falls back
// to HOME.
bool is_absolute(const char* value) { return value != nullptr && value[0] == '/'; }

}  // namespace

std::string render_file_manager_settings(const FileManagerSettings& settings) {
  std::string text =
      "# Written by Tarnvell from its settings (File manager); the file managers' extensions "
      "read it.\n";
  text += GROUP;
  text += '\n';
  text += ALGORITHMS_KEY;
  text += '=';
  // Algorithms are written in catalogue order, whatever order they were selected in.
  for (const auto& info : hasher::catalogue()) {
    if (settings.properties.is_selected(info.algorithm)) {
      text += info.key;
      text += ';';
    }
  }
  text += '\n';
  return text;
}

FileManagerSettings read_file_manager_settings(std::string_view bytes) {
  FileManagerSettings settings;
  bool in_group = false;
  while (!bytes.empty()) {
    const auto end = bytes.find('\n');
    const std::string_view line = trim(bytes.substr(0, end));
    bytes = end == std::string_view::npos ? std::string_view{} : bytes.substr(end + 1);
    if (line.empty() || line.front() == '#') {
      continue;
    }
    if (line.front() == '[') {
      // Any header switches the group, so keys under other groups are ignored until [Properties]
      // appears again.
      in_group = line == GROUP;
      continue;
    }
    const auto equals = line.find('=');
    if (in_group && equals != std::string_view::npos &&
        trim(line.substr(0, equals)) == ALGORITHMS_KEY) {
      // A key written twice counts as the key files of GLib count it: the last one wins.
      settings.properties = read_algorithm_list(line.substr(equals + 1));
    }
  }
  return settings;
}

std::optional<std::filesystem::path> settings_folder(const Environment& environment) {
  const char* config_home = environment("XDG_CONFIG_HOME");
  if (is_absolute(config_home)) {
    return std::filesystem::path(config_home) / SETTINGS_FOLDER_NAME;
  }
  const char* home = environment("HOME");
  if (is_absolute(home)) {
    return std::filesystem::path(home) / ".config" / SETTINGS_FOLDER_NAME;
  }
  return std::nullopt;
}

FileManagerSettings load_file_manager_settings(const std::filesystem::path& file) {
  // O_NONBLOCK keeps open from waiting on a FIFO at this path; the regular-file check below then
  // leaves it unread.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    return {};
  }

  struct stat info {};

  std::string bytes;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    // At most SETTINGS_FILE_LIMIT bytes are read; anything past the limit is ignored rather than
    // refused.
    bytes.resize(SETTINGS_FILE_LIMIT);
    std::size_t have = 0;
    while (have < bytes.size()) {
      const ssize_t got = ::read(fd, bytes.data() + have, bytes.size() - have);
      // A read interrupted by a signal is retried; any other error or end of file stops the loop
      // with what was read so far.
      if (got < 0 && errno == EINTR) {
        continue;
      }
      if (got <= 0) {
        break;
      }
      have += static_cast<std::size_t>(got);
    }
    bytes.resize(have);
  }
  ::close(fd);
  // An empty or non-regular file gives the default settings without parsing.
  return bytes.empty() ? FileManagerSettings{} : read_file_manager_settings(bytes);
}

}  // namespace tarnvell::core
