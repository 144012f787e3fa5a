// The file task: the checks on the path and the open file, then the mode the plan picks.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "engine_common.h"
#include "file_blake3_tree.h"
#include "file_input.h"
#include "file_pipeline.h"
#include "file_single_thread.h"
#include "hasher/engine.h"
#include "mode.h"
#include "progress_reporter.h"
#include "tarnvell/file_system.h"
#include "tarnvell/os_error.h"

namespace tarnvell::hasher {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* DIRECTORY_TEXT = "Selected path is a directory, not a file";
constexpr const char* NOT_REGULAR_TEXT = "Selected path is not a regular file";

// Why what a path names, or what was opened, is no file to hash; nullopt for a regular file.
// `failure` leads the system's words when it could not be examined at all.
std::optional<std::string> type_problem(const PathInfo& info, std::string_view failure) {
  switch (info.kind) {
    case PathKind::regular_file:
      return std::nullopt;
    case PathKind::folder:
      return DIRECTORY_TEXT;
    case PathKind::missing:
    case PathKind::unreadable:
      return std::string(failure) + os_error_text(info.error);
    case PathKind::link:
    case PathKind::special:
      break;
  }
  return NOT_REGULAR_TEXT;
}

class FileHandle {
 public:
  explicit FileHandle(int fd) : fd_(fd) {}

  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  ~FileHandle() { close(); }

  int get() const { return fd_; }

  void close() {
    if (fd_ >= 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }

 private:
  int fd_;
};

FileHashOutcome run_mode(const detail::FilePlan& plan, const detail::FileInput& input,
                         DigestList list, const CancelToken& token,
                         detail::ProgressReporter& progress) {
  switch (plan.mode) {
    case detail::FileMode::single_thread:
      return detail::hash_on_task_thread(input, std::move(list), token, progress);
    case detail::FileMode::pipelined:
      return detail::FilePipeline(input, std::move(list), plan.workers, token, progress).run();
    case detail::FileMode::blake3_tree:
      // The tree computes the digest itself; the list holds only BLAKE3's unused state.
      return detail::Blake3TreeRun(input, plan.workers, token, progress).run();
  }
  std::abort();  // every mode has its case above
}

// Opens the file and checks that what opened is a regular file, and the one examined when its
// identity is known: the path may name something else by now, whatever it named then.
FileHashOutcome open_and_hash(const std::string& path, const FileIdentity* examined,
                              const HashOptions& options, const CancelToken& token,
                              const ProgressCallback& on_progress, const EngineSettings& settings) {
  // O_NONBLOCK: if the path was swapped for a named pipe after it was examined, opening must not
  // hang waiting for a writer; it has no effect on regular files.
  FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (file.get() < 0) {
    return Failed{"Failed to open file: " + os_error_text(errno)};
  }
  (void)::posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  const PathInfo opened = examine_open(file.get());
  if (auto problem = type_problem(opened, "Failed to read file metadata: ")) {
    return Failed{std::move(*problem)};
  }
  if (examined != nullptr && opened.identity != *examined) {
    return Failed{CHANGED_SINCE_LISTED_TEXT};
  }
  const std::uint64_t size = opened.size;

  auto built = build_digest_list(options);
  if (!built) {
    return detail::digest_refused(built.error());
  }
  DigestList list = std::move(*built);
  if (list.empty()) {
    return FileCompleted{{}, size, 0.0};
  }
  if (token.is_cancelled()) {
    return Cancelled{};
  }

  const auto start = Clock::now();
  detail::ProgressReporter progress(on_progress, size);
  progress.first();

  const detail::FilePlan plan =
      detail::plan_file(size, options, detail::resolve_processors(settings));
  const detail::FileInput input(file.get(), settings.read, size);
  FileHashOutcome outcome = run_mode(plan, input, std::move(list), token, progress);
  file.close();

  if (auto* completed = std::get_if<FileCompleted>(&outcome)) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start);
    completed->elapsed_ms = static_cast<double>(elapsed.count()) / 1'000'000.0;
  }
  return outcome;
}

}  // namespace

FileHashOutcome hash_file(const std::string& path, const HashOptions& options,
                          const CancelToken& token, const ProgressCallback& on_progress,
                          const EngineSettings& settings) {
  if (token.is_cancelled()) {
    return Cancelled{};
  }
  // The path first, so that a folder or a device is refused by what it is without being opened.
  if (auto problem = type_problem(examine_path(path), "Failed to open file: ")) {
    return Failed{std::move(*problem)};
  }
  return open_and_hash(path, nullptr, options, token, on_progress, settings);
}

FileHashOutcome hash_examined_file(const std::string& path, const HashOptions& options,
                                   const CancelToken& token, const ProgressCallback& on_progress,
                                   const EngineSettings& settings) {
  if (token.is_cancelled()) {
    return Cancelled{};
  }
  return open_and_hash(path, nullptr, options, token, on_progress, settings);
}

FileHashOutcome hash_listed_file(const std::string& path, const FileIdentity& identity,
                                 const HashOptions& options, const CancelToken& token,
                                 const ProgressCallback& on_progress,
                                 const EngineSettings& settings) {
  if (token.is_cancelled()) {
    return Cancelled{};
  }
  return open_and_hash(path, &identity, options, token, on_progress, settings);
}

}  // namespace tarnvell::hasher
