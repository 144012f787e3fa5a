// The list of files a many-files calculation works on: the chosen files and everything inside the
// chosen folders, each named by its path relative to one base folder, in byte order of that path.
//
// list_files() walks on the calling thread (a blocking worker of the command layer) and never
// opens anything but folders; the hashing itself is hash_files (hasher/hash_files.h). A listing is
// a plain value, safe to read from any thread once built.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "hasher/cancel_token.h"
#include "hasher/engine.h"
#include "tarnvell/file_system.h"

namespace tarnvell::hasher {

// Why an entry is listed but never opened. Each has a fixed English text (skip_reason_text).
enum class SkipKind : std::uint8_t {
  none,
  folder_link,  // a symbolic link to a folder: not entered, so links cannot make loops
  fifo,
  socket,
  character_device,
  block_device,
  other,  // any other type the system reports
};

enum class ListedState : std::uint8_t {
  queued,   // a regular file (or a link to one) waiting to be hashed
  skipped,  // listed with its SkipKind; never opened
  failed,   // could not be examined; `reason` holds the system's words
};

struct ListedFile {
  std::string relative;  // bytes, '/'-separated, relative to the listing's base
  std::uint64_t size = 0;
  ListedState state = ListedState::queued;
  SkipKind skip = SkipKind::none;
  std::string reason;     // for skipped and failed entries: a finished English phrase
  FileIdentity identity;  // a queued file's, as the walk saw it: the file hashed must be this one
};

struct FileListing {
  // The folder the relative paths start from: the chosen folder when one folder was chosen,
  // otherwise the deepest folder that holds every chosen item. Absolute, without a trailing '/'
  // (except "/" itself).
  std::string base;
  std::vector<ListedFile> files;  // in byte order of `relative`; no two alike
};

using ListOutcome = std::variant<FileListing, Cancelled>;

// Walks `roots` (absolute or relative path bytes). A chosen item is taken as it is named, a link
// included; inside folders, links to files are listed as their targets, links to folders are
// skipped, FIFOs, sockets and devices are skipped, and entries that cannot be examined are failed
// with the system's reason, as is an entry whose path would be too long to open (a folder nested
// thousands of levels deep, which is not entered). Hidden entries are included. Looks at the token
// between entries.
ListOutcome list_files(std::span<const std::string> roots, const CancelToken& token);

// Called after each entry is appended, on the walking thread: the new entry is files.back().
using ListedCallback = std::function<void(const FileListing& listing)>;

// The same walk into `listing`, reporting each entry as it is found, so work on it can start
// before the walk ends. The base is set before the first entry. False when the token stopped the
// walk; the entries found until then stay.
bool walk_files(std::span<const std::string> roots, const CancelToken& token, FileListing& listing,
                const ListedCallback& on_entry);

// The path that opens `file`: the base joined with its relative path.
std::string listed_path(const FileListing& listing, const ListedFile& file);

std::string_view skip_reason_text(SkipKind kind) noexcept;

}  // namespace tarnvell::hasher
