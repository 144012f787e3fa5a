// The file managers' share of the preferences: which algorithms a file's Properties show. The page
// keeps the choice with its other preferences; the core writes this copy of it whenever it changes,
// and the file managers' extensions read it, so that they never need a running window.
//
// The file is a small key file, `$XDG_CONFIG_HOME/tarnvell/file-manager.conf`:
//
//   [Properties]
//   Algorithms=sha256;blake3;
//
// with the catalogue's keys. Reading is forgiving, since a person may have edited the file: unknown
// groups, keys and algorithm names are passed over. Pure functions, safe from any thread, except
// those that name the file system.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "hasher/catalogue.h"

namespace tarnvell::core {

inline constexpr std::string_view SETTINGS_FOLDER_NAME = "tarnvell";
inline constexpr std::string_view SETTINGS_FILE_NAME = "file-manager.conf";
// A longer file is not one Tarnvell wrote: only its first this many bytes are read.
inline constexpr std::size_t SETTINGS_FILE_LIMIT = 16 * 1024;

struct FileManagerSettings {
  // What the Properties' Checksums section shows; none at all leaves the section out.
  hasher::HashOptions properties = hasher::HashOptions{}.select(hasher::HashAlgorithm::sha256);

  bool operator==(const FileManagerSettings&) const = default;
};

std::string render_file_manager_settings(const FileManagerSettings& settings);

// Without an Algorithms line the defaults stand; an empty one chooses nothing.
FileManagerSettings read_file_manager_settings(std::string_view bytes);

// Looks a variable up the way getenv does: its value, or nullptr when it is not set.
using Environment = std::function<const char*(const char* name)>;

// `$XDG_CONFIG_HOME/tarnvell`, or `$HOME/.config/tarnvell` when that is unset, empty or relative
// (as the XDG base directory rules say); nullopt when neither names an absolute folder.
std::optional<std::filesystem::path> settings_folder(const Environment& environment);

// The settings in `file`; the defaults when it is missing, unreadable or not a regular file.
// Reads at most SETTINGS_FILE_LIMIT bytes and never waits on a pipe.
FileManagerSettings load_file_manager_settings(const std::filesystem::path& file);

}  // namespace tarnvell::core
