// The file task: checks, then the single-thread mode or the pipelined mode (one reader, one
// worker per digest group, bounded channels, recycled 2 MiB buffers).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <thread>

#include "channel.h"
#include "engine_common.h"
#include "hasher/engine.h"
#include "mode.h"
#include "tarnvell/os_error.h"

namespace tarnvell::hasher {
namespace {

using Clock = std::chrono::steady_clock;
using detail::Channel;
using detail::RecvStatus;
using detail::WorkerReport;

constexpr std::size_t PIPELINE_BUFFER_BYTES = 2'097'152;
constexpr std::size_t SINGLE_BUFFER_MIN = 65'536;
constexpr std::size_t SINGLE_BUFFER_MAX = 2'097'152;
constexpr std::size_t CHUNK_CHANNEL_CAPACITY = 2;
constexpr std::size_t RETURN_CHANNEL_CAPACITY = 4;
constexpr auto PROGRESS_INTERVAL = std::chrono::nanoseconds(50'000'000);
constexpr double RUNNING_PERCENT_CAP = 99.9;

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

struct ReadOutcome {
  std::size_t bytes = 0;
  int error = 0;  // errno of a failed read, 0 on success
};

// Reads until the buffer is full or end of file, so every chunk but the last is full.
ReadOutcome fill_buffer(const ReadFunction& read_fn, int fd, std::uint8_t* buffer,
                        std::size_t size) {
  ReadOutcome outcome;
  while (outcome.bytes < size) {
    const ssize_t n = read_fn ? read_fn(fd, buffer + outcome.bytes, size - outcome.bytes)
                              : ::read(fd, buffer + outcome.bytes, size - outcome.bytes);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      outcome.error = errno;
      return outcome;
    }
    if (n == 0) {
      break;
    }
    outcome.bytes += static_cast<std::size_t>(n);
  }
  return outcome;
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

// The task thread's view of progress: throttling state and the callback. Only the task's own
// thread uses it.
class ProgressReporter {
 public:
  ProgressReporter(const ProgressCallback& callback, std::uint64_t size)
      : callback_(callback), size_(size), last_(Clock::now()) {}

  void restart_clock() { last_ = Clock::now(); }

  bool interval_passed() const { return Clock::now() - last_ >= PROGRESS_INTERVAL; }

  void first() { send({0, size_, size_ == 0 ? 100.0 : 0.0}); }

  void running(std::uint64_t read, std::uint64_t processed) {
    const std::uint64_t total = std::max({size_, read, processed});
    const double percent =
        total == 0 ? 0.0
                   : std::min(100.0 * static_cast<double>(processed) / static_cast<double>(total),
                              RUNNING_PERCENT_CAP);
    send({processed, total, percent});
    last_ = Clock::now();
    last_processed_ = processed;
  }

  std::uint64_t last_processed() const { return last_processed_; }

  void final(std::uint64_t read) { send({read, read, 100.0}); }

 private:
  // A failed send must not stop the hashing.
  void send(const HashProgress& message) {
    if (!callback_) {
      return;
    }
    try {
      callback_(message);
    } catch (...) {
    }
  }

  const ProgressCallback& callback_;
  std::uint64_t size_;
  Clock::time_point last_;
  std::uint64_t last_processed_ = 0;
};

std::string read_failure(int error) { return "Failed to read file: " + os_error_text(error); }

std::vector<HashResult> finish_in_order(DigestList& list) {
  std::vector<HashResult> results;
  results.reserve(list.size());
  for (auto& state : list) {
    results.push_back(std::move(state).finish());
  }
  return results;
}

FileHashOutcome run_single(int fd, std::uint64_t size, DigestList list, const CancelToken& token,
                           ProgressReporter& progress, const ReadFunction& read_fn) {
  const auto buffer_size = static_cast<std::size_t>(
      std::clamp<std::uint64_t>(size, SINGLE_BUFFER_MIN, SINGLE_BUFFER_MAX));
  auto buffer = std::make_unique<std::uint8_t[]>(buffer_size);
  progress.restart_clock();
  if (token.is_cancelled()) {
    return Cancelled{};
  }
  std::uint64_t read_total = 0;
  for (;;) {
    const ReadOutcome chunk = fill_buffer(read_fn, fd, buffer.get(), buffer_size);
    if (chunk.error != 0) {
      return Failed{read_failure(chunk.error)};
    }
    if (chunk.bytes == 0) {
      if (token.is_cancelled()) {
        return Cancelled{};
      }
      progress.final(read_total);
      return FileCompleted{finish_in_order(list), read_total, 0.0};
    }
    for (std::size_t offset = 0; offset < chunk.bytes; offset += UPDATE_PIECE_BYTES) {
      if (token.is_cancelled()) {
        return Cancelled{};
      }
      const std::size_t piece = std::min(UPDATE_PIECE_BYTES, chunk.bytes - offset);
      for (auto& state : list) {
        state.update(buffer.get() + offset, piece);
      }
    }
    read_total = saturating_add(read_total, chunk.bytes);
    if (progress.interval_passed()) {
      progress.running(read_total, read_total);
    }
    if (token.is_cancelled()) {
      return Cancelled{};
    }
  }
}

using Buffer = std::unique_ptr<std::uint8_t[]>;

struct ChunkData {
  Buffer buffer;
  std::size_t length;
};

using Chunk = std::shared_ptr<const ChunkData>;

// State shared by the reader and the workers of one pipelined run. It outlives every chunk.
struct PipelineShared {
  explicit PipelineShared(const CancelToken& t, std::size_t workers)
      : token(t), returns(RETURN_CHANNEL_CAPACITY, workers) {}

  bool should_stop() const { return token.is_cancelled() || abort.load(std::memory_order_relaxed); }

  const CancelToken& token;
  std::atomic<bool> abort{false};
  std::atomic<std::uint64_t> processed{0};
  Channel<Buffer> returns;
};

// Whoever drops a chunk's last reference has seen every worker finish with it: only then do its
// bytes count as processed, so progress never runs ahead of the slowest group. The buffer goes
// back for reuse when the return channel has room.
Chunk make_chunk(Buffer buffer, std::size_t length, PipelineShared& shared) {
  return Chunk(new ChunkData{std::move(buffer), length}, [&shared](ChunkData* data) {
    std::unique_ptr<ChunkData> owned(data);
    shared.processed.fetch_add(owned->length, std::memory_order_relaxed);
    try {
      shared.returns.try_send(owned->buffer);
    } catch (...) {
    }
  });
}

void pipeline_worker(Channel<Chunk>& chunks, DigestGroup& group, PipelineShared& shared,
                     WorkerReport& report) noexcept {
  try {
    bool stopped = false;
    while (auto chunk = chunks.recv()) {
      const auto stop = [&] { return shared.should_stop(); };
      if (!detail::feed_group((*chunk)->buffer.get(), (*chunk)->length, group, stop)) {
        stopped = true;
        break;
      }
    }
    if (stopped || shared.should_stop()) {
      group.clear();
      report.status = WorkerReport::Status::cancelled;
    } else {
      detail::finish_group(group, report);
      report.status = WorkerReport::Status::completed;
    }
  } catch (...) {
    report.status = WorkerReport::Status::abnormal;
  }
  // Closing the receiving end wakes a reader blocked on this worker's full channel.
  chunks.close_receiver();
  shared.returns.close_sender();
}

FileHashOutcome run_pipelined(int fd, DigestList list, std::size_t group_count,
                              const CancelToken& token, ProgressReporter& progress,
                              const ReadFunction& read_fn) {
  const std::size_t count = list.size();
  auto groups = assign_groups(std::move(list), group_count);

  // Declaration order matters: chunks still queued in the channels refer to `shared` when they
  // are destroyed, so the channels go first.
  PipelineShared shared(token, group_count);
  std::vector<std::unique_ptr<Channel<Chunk>>> channels;
  for (std::size_t g = 0; g < group_count; ++g) {
    channels.push_back(std::make_unique<Channel<Chunk>>(CHUNK_CHANNEL_CAPACITY, 1));
  }
  std::vector<WorkerReport> reports(group_count);
  std::vector<std::thread> workers;
  workers.reserve(group_count);

  const auto close_chunk_channels = [&] {
    for (auto& channel : channels) {
      channel->close_sender();
    }
  };
  const auto join_workers = [&] {
    for (auto& worker : workers) {
      if (worker.joinable()) {
        worker.join();
      }
    }
  };

  try {
    for (std::size_t g = 0; g < group_count; ++g) {
      workers.emplace_back(pipeline_worker, std::ref(*channels[g]), std::ref(groups[g]),
                           std::ref(shared), std::ref(reports[g]));
    }
  } catch (...) {
    // The workers already started would wait for chunks forever: stop them before unwinding.
    shared.abort.store(true);
    close_chunk_channels();
    join_workers();
    throw;
  }

  bool cancelled = false;
  bool at_end = false;
  std::optional<std::string> failure;
  std::uint64_t read_total = 0;

  progress.restart_clock();
  if (token.is_cancelled()) {
    cancelled = true;
  } else {
    try {
      for (;;) {
        Buffer buffer;
        if (auto returned = shared.returns.try_recv()) {
          buffer = std::move(*returned);
        } else {
          buffer = std::make_unique<std::uint8_t[]>(PIPELINE_BUFFER_BYTES);
        }
        const ReadOutcome outcome = fill_buffer(read_fn, fd, buffer.get(), PIPELINE_BUFFER_BYTES);
        if (outcome.error != 0) {
          shared.abort.store(true);
          failure = read_failure(outcome.error);
          break;
        }
        if (outcome.bytes == 0) {
          at_end = true;
          break;
        }
        Chunk chunk = make_chunk(std::move(buffer), outcome.bytes, shared);
        for (auto& channel : channels) {
          if (!channel->send(chunk)) {
            cancelled = true;
            break;
          }
        }
        chunk.reset();
        if (cancelled) {
          break;
        }
        read_total = saturating_add(read_total, outcome.bytes);
        const std::uint64_t processed = shared.processed.load(std::memory_order_relaxed);
        if (progress.interval_passed() && processed > progress.last_processed()) {
          progress.running(read_total, processed);
        }
        if (token.is_cancelled()) {
          cancelled = true;
          break;
        }
      }
    } catch (...) {
      // Out of memory or a failed lock on the reader's side: stop the workers before unwinding.
      shared.abort.store(true);
      close_chunk_channels();
      join_workers();
      throw;
    }
  }
  close_chunk_channels();

  if (at_end && !cancelled && !token.is_cancelled()) {
    for (;;) {
      std::optional<Buffer> returned;
      const RecvStatus status = shared.returns.recv_for(PROGRESS_INTERVAL, returned);
      if (status == RecvStatus::closed) {
        break;
      }
      const std::uint64_t processed = shared.processed.load(std::memory_order_relaxed);
      if (progress.interval_passed() && processed > progress.last_processed()) {
        progress.running(read_total, processed);
      }
      if (token.is_cancelled()) {
        cancelled = true;
        break;
      }
    }
  }

  join_workers();

  std::vector<std::optional<HashResult>> table(count);
  bool abnormal = false;
  for (auto& report : reports) {
    switch (report.status) {
      case WorkerReport::Status::abnormal:
        abnormal = true;
        break;
      case WorkerReport::Status::cancelled:
        cancelled = true;
        break;
      case WorkerReport::Status::completed:
        for (auto& [index, result] : report.results) {
          table[index] = std::move(result);
        }
        break;
    }
  }
  if (abnormal) {
    return Failed{"Hash worker thread panicked"};
  }
  if (failure) {
    return Failed{std::move(*failure)};
  }
  if (cancelled || token.is_cancelled()) {
    return Cancelled{};
  }
  progress.final(read_total);
  FileCompleted completed{{}, read_total, 0.0};
  completed.hashes.reserve(count);
  for (auto& place : table) {
    completed.hashes.push_back(std::move(*place));
  }
  return completed;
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

  DigestList list = build_digest_list(options);
  if (list.empty()) {
    return FileCompleted{{}, size, 0.0};
  }
  if (token.is_cancelled()) {
    return Cancelled{};
  }

  const auto start = Clock::now();
  ProgressReporter progress(on_progress, size);
  progress.first();

  const std::size_t workers = detail::file_worker_count(size, list.size(), total_weight(list),
                                                        detail::resolve_processors(settings));
  FileHashOutcome outcome =
      workers > 0
          ? run_pipelined(file.get(), std::move(list), workers, token, progress, settings.read)
          : run_single(file.get(), size, std::move(list), token, progress, settings.read);
  file.close();

  if (auto* completed = std::get_if<FileCompleted>(&outcome)) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start);
    completed->elapsed_ms = static_cast<double>(elapsed.count()) / 1'000'000.0;
  }
  return outcome;
}

}  // namespace tarnvell::hasher
