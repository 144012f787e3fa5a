// The many-files task: files hashed one per processor at a time, each through the file task, so a
// large file still gets its pipelined mode while the other processors take the small ones. Every
// file comes with its own selection of algorithms. Any run over many files (a walk of folders, a
// checksum list) describes its files as FileWork and hands them to one FilesTask, which owns the
// run's only progress record.
//
// A FilesTask blocks nothing by itself: the thread that builds it (a blocking worker of the command
// layer) becomes its coordinator, which adds files, and calls keep_pace() and finish(); the task's
// file threads take the files from one queue. Every callback is called on the coordinator, in
// order, from within those calls only. A cancel stops every file within one piece and keeps what
// was finished; a file that fails is reported and the others go on. finish() joins every thread,
// except after a cancel one still inside a read that does not return (a dead network mount): that
// thread is left to end on its own, holding only its file, so the run answers at once and a new
// run starts threads of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "hasher/cancel_token.h"
#include "hasher/catalogue.h"
#include "hasher/engine.h"
#include "hasher/file_list.h"
#include "tarnvell/file_system.h"

namespace tarnvell::hasher {

// One file to hash. Its path was examined as a regular file by whoever describes the work, so it
// is opened without a second look at the path (hash_examined_file), and, when the examination
// gave its identity, the file opened must be that one (hash_listed_file).
struct FileWork {
  FileWork() = default;

  FileWork(std::size_t index, std::string path, std::uint64_t size, HashOptions options,
           std::optional<FileIdentity> identity = std::nullopt)
      : index(index), path(std::move(path)), size(size), options(options), identity(identity) {}

  std::size_t index = 0;  // the caller's number for the file, which its row carries back
  std::string path;
  std::uint64_t size = 0;                // as examined: the plan and the totals go by it
  HashOptions options;                   // the file's own selection
  std::optional<FileIdentity> identity;  // as examined
};

// A finished file: its digests in result order of its own selection, lower case.
struct FileHashed {
  std::size_t index = 0;
  std::uint64_t bytes = 0;
  std::vector<std::string> digests;

  bool operator==(const FileHashed&) const = default;
};

struct FileFailed {
  std::size_t index = 0;
  std::string reason;  // the file task's failure text, shown as is

  bool operator==(const FileFailed&) const = default;
};

using FileRow = std::variant<FileHashed, FileFailed>;

// Overall progress. `percentage` weighs bytes and a fixed cost per file (so a folder of empty files
// moves too) and stays at most 99.9 until the final message.
struct FilesProgress {
  std::uint64_t files_done = 0;
  std::uint64_t files_total = 0;  // the files to hash, so far while they are still being found
  bool listing_done = false;      // the totals are final
  std::uint64_t bytes_done = 0;
  std::uint64_t bytes_total = 0;  // their sizes as examined
  double elapsed_ms = 0.0;
  double percentage = 0.0;
  double bytes_per_second = 0.0;
  std::optional<double> remaining_ms;  // once the estimate has something to stand on
};

struct FilesSummary {
  std::uint64_t hashed = 0;
  std::uint64_t failed = 0;      // files that failed while hashed
  std::uint64_t not_hashed = 0;  // files of the totals a cancel left untouched
  std::uint64_t bytes = 0;
  double elapsed_ms = 0.0;
  bool partial = false;  // cancelled: the rows sent so far are all there is
};

// Batches of finished files, in the order they finished.
using FileRowsCallback = std::function<void(std::vector<FileRow>&& rows)>;
using FilesProgressCallback = std::function<void(const FilesProgress& progress)>;

struct FilesTaskCallbacks {
  // Called first at every flush, before any row goes out: the coordinator says there what the
  // rows will name.
  std::function<void()> before_rows;
  // May add files: work that a finished row decides.
  FileRowsCallback on_rows;
  FilesProgressCallback on_progress;
};

class FilesTask {
 public:
  // Starts the file threads. Callbacks that throw are ignored, as a failed progress send is for
  // hash_file. `settings` is handed to every file (processors, the reading boundary).
  FilesTask(const CancelToken& token, FilesTaskCallbacks callbacks,
            const EngineSettings& settings = {});
  ~FilesTask();

  FilesTask(const FilesTask&) = delete;
  FilesTask& operator=(const FilesTask&) = delete;

  // The run's totals, for a coordinator that knows every file before it adds the first (a
  // checksum list names them all): final in every progress message from now on, and no longer
  // grown by the files added. Otherwise each file added counts, and the totals are final once
  // finish() is called.
  void set_totals(std::uint64_t files, std::uint64_t bytes);

  // A file found now: the threads get files in handfuls as they come, or at once while one idles.
  void add(FileWork work);

  // Files known together, handed over at once so that the largest of them go first.
  void add(std::vector<FileWork> work);

  // Sends rows and progress when it is time, for a coordinator busy with something other than
  // adding files (a walk through entries it skips).
  void keep_pace();

  // Waits for every file added, flushing on the way (on_rows may add more), ends the threads and
  // sends the final progress.
  FilesSummary finish();

 private:
  class Run;
  std::unique_ptr<Run> run_;
};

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

// Threads of runs that have answered and are still inside a read that has not returned. Each holds
// one file's descriptor and buffers, and ends on its own once its read does.
std::size_t abandoned_file_threads() noexcept;

// The display names of the selected algorithms in result order: the order of a row's digests.
std::vector<std::string_view> selected_names(const HashOptions& options);

// Walks `roots` as list_files does and hashes each file found with `options`, starting while the
// walk goes on, so a tree of tiny files costs little more than its hashing. A row's index is the
// file's place in the listing.
WalkedFiles walk_and_hash_files(std::span<const std::string> roots, const HashOptions& options,
                                const CancelToken& token, const FilesCallbacks& callbacks,
                                const EngineSettings& settings = {});

// Hashes files described elsewhere, all known at the start.
FilesSummary hash_files(std::vector<FileWork> files, const CancelToken& token,
                        const FilesProgressCallback& on_progress, const FileRowsCallback& on_rows,
                        const EngineSettings& settings = {});

}  // namespace tarnvell::hasher
