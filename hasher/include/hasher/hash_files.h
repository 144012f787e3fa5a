// The many-files task: every queued file of a listing hashed with the selected algorithms, one file
// per processor at a time, each through hash_file, so a large file still gets its pipelined mode
// while the other processors take the small ones. walk_and_hash_files starts hashing while the
// walk goes on, so a tree of tiny files costs little more than its hashing.
//
// Both block their calling thread (a blocking worker of the command layer), which becomes the
// coordinator: it walks, starts the file threads, hands their results on in batches and sends
// progress, calling every callback on this thread only, in order; it joins every thread before
// returning. A cancel stops every file within one piece and keeps what was finished; a file that
// fails is reported and the others go on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "hasher/cancel_token.h"
#include "hasher/catalogue.h"
#include "hasher/engine.h"
#include "hasher/file_list.h"

namespace tarnvell::hasher {

// A finished file: its digests in result order of the selection (selected_names), lower case.
struct FileHashed {
  std::size_t index = 0;  // position in the listing's files
  std::uint64_t bytes = 0;
  std::vector<std::string> digests;

  bool operator==(const FileHashed&) const = default;
};

struct FileFailed {
  std::size_t index = 0;
  std::string reason;  // hash_file's failure text, shown as is

  bool operator==(const FileFailed&) const = default;
};

using FileRow = std::variant<FileHashed, FileFailed>;

// Overall progress. `percentage` weighs bytes and a fixed cost per file (so a folder of empty files
// moves too) and stays at most 99.9 until the final message.
struct FilesProgress {
  std::uint64_t files_done = 0;
  std::uint64_t files_total = 0;  // the listing's queued files, so far while the walk goes on
  bool listing_done = false;      // the totals are final
  std::uint64_t bytes_done = 0;
  std::uint64_t bytes_total = 0;  // their sizes when listed
  double elapsed_ms = 0.0;
  double percentage = 0.0;
  double bytes_per_second = 0.0;
  std::optional<double> remaining_ms;  // once the estimate has something to stand on
};

struct FilesSummary {
  std::uint64_t hashed = 0;
  std::uint64_t failed = 0;      // files that failed while hashed
  std::uint64_t not_hashed = 0;  // queued files a cancel left untouched
  std::uint64_t bytes = 0;
  double elapsed_ms = 0.0;
  bool partial = false;  // cancelled: the rows sent so far are all there is
};

// Batches of finished files, in the order they finished.
using FileRowsCallback = std::function<void(std::vector<FileRow>&& rows)>;
using FilesProgressCallback = std::function<void(const FilesProgress& progress)>;

struct FilesCallbacks {
  // Entries [offset, offset + count) of the listing, new since the last call: always before any
  // row that names one of them, and at least once (count 0 for an empty listing).
  std::function<void(const FileListing& listing, std::size_t offset, std::size_t count)> on_listed;
  FileRowsCallback on_rows;
  FilesProgressCallback on_progress;
};

struct WalkedFiles {
  FileListing listing;
  FilesSummary summary;  // partial when a cancel stopped the walk or the hashing
};

// The display names of the selected algorithms in result order: the order of every row's digests.
std::vector<std::string_view> selected_names(const HashOptions& options);

// Walks `roots` as list_files does and hashes each file found. Callbacks that throw are ignored,
// as a failed progress send is for hash_file. `settings` is handed to every hash_file call
// (processors, the reading boundary).
WalkedFiles walk_and_hash_files(std::span<const std::string> roots, const HashOptions& options,
                                const CancelToken& token, const FilesCallbacks& callbacks,
                                const EngineSettings& settings = {});

// Hashes the queued files of a listing made elsewhere (a checksum list's entries, say).
FilesSummary hash_files(const FileListing& listing, const HashOptions& options,
                        const CancelToken& token, const FilesProgressCallback& on_progress,
                        const FileRowsCallback& on_rows, const EngineSettings& settings = {});

}  // namespace tarnvell::hasher
