// The file task: the checks on the path and the open file, then the mode the plan picks.
#include <fcntl.h>
#include <sys/stat.h>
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
#include "tarnvell/os_error.h"

namespace tarnvell::hasher {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* DIRECTORY_TEXT = "Selected path is a directory, not a file";
constexpr const char* NOT_REGULAR_TEXT = "Selected path is not a regular file";

std::optional<std::string> type_problem(mode_t mode) {
  if (S_ISDIR(mode)) {
    return DIRECTORY_TEXT;
  }
  if (!S_ISREG(mode)) {
    return NOT_REGULAR_TEXT;
  }
  return std::nullopt;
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

}  // namespace

FileHashOutcome hash_file(const std::string& path, const HashOptions& options,
                          const CancelToken& token, const ProgressCallback& on_progress,
                          const EngineSettings& settings) {
  if (token.is_cancelled()) {
    return Cancelled{};
  }

  struct stat path_info {};

  if (::stat(path.c_str(), &path_info) != 0) {
    return Failed{"Failed to open file: " + os_error_text(errno)};
  }
  if (auto problem = type_problem(path_info.st_mode)) {
    return Failed{std::move(*problem)};
  }
  // O_NONBLOCK: if the path was swapped for a named pipe after the check, opening must not hang
  // waiting for a writer; it has no effect on regular files.
  FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (file.get() < 0) {
    return Failed{"Failed to open file: " + os_error_text(errno)};
  }
  (void)::posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

  struct stat file_info {};

  if (::fstat(file.get(), &file_info) != 0) {
    return Failed{"Failed to read file metadata: " + os_error_text(errno)};
  }
  if (auto problem = type_problem(file_info.st_mode)) {
    return Failed{std::move(*problem)};
  }
  const auto size = static_cast<std::uint64_t>(file_info.st_size);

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

  const detail::LoneRun lone =
      list.size() == 1 ? detail::lone_run(list.front().algorithm()) : detail::LoneRun::pipelined;
  const detail::FilePlan plan = detail::plan_file(size, list.size(), total_weight(list),
                                                  detail::resolve_processors(settings), lone);
  const detail::FileInput input(file.get(), settings.read, size);
  FileHashOutcome outcome = run_mode(plan, input, std::move(list), token, progress);
  file.close();

  if (auto* completed = std::get_if<FileCompleted>(&outcome)) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start);
    completed->elapsed_ms = static_cast<double>(elapsed.count()) / 1'000'000.0;
  }
  return outcome;
}

}  // namespace tarnvell::hasher
