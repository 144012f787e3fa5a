// The many-files task: file threads take the next file from one queue and run hash_file on it; the
// calling thread coordinates, passing finished rows and progress on in batches.
#include "hasher/hash_files.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "engine_common.h"
#include "hasher/digest.h"
#include "mode.h"

namespace tarnvell::hasher {
namespace {

using Clock = std::chrono::steady_clock;

// Rows and progress go out at this pace: smooth for the page, a few messages a second at most.
constexpr auto FLUSH_INTERVAL = std::chrono::milliseconds(50);
// A batch this long goes out at once, so a burst of tiny files never piles up in memory.
constexpr std::size_t BATCH_ROWS = 4096;
// Opening, reading and closing a file costs about what hashing this many bytes does; the estimate
// counts it so that a folder of empty files has progress and a time remaining too.
constexpr std::uint64_t PER_FILE_COST_BYTES = 16'384;
// An estimate needs this much of a run behind it before it means anything.
constexpr double ESTIMATE_AFTER_MS = 250.0;
constexpr double RUNNING_PERCENT_CAP = 99.9;

double milliseconds_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class FilesRun {
 public:
  FilesRun(const FileListing& listing, const HashOptions& options, const CancelToken& token,
           const FilesProgressCallback& on_progress, const FileRowsCallback& on_rows,
           const EngineSettings& settings)
      : listing_(listing),
        options_(options),
        token_(token),
        on_progress_(on_progress),
        on_rows_(on_rows),
        settings_(settings) {}

  FilesRun(const FilesRun&) = delete;
  FilesRun& operator=(const FilesRun&) = delete;

  FilesSummary run() {
    plan_order();
    start_ = Clock::now();
    last_report_ = start_;
    report(snapshot(false));
    const std::size_t threads =
        std::min<std::size_t>(std::max(1u, detail::resolve_processors(settings_)), order_.size());
    in_flight_ = std::make_unique<std::atomic<std::uint64_t>[]>(std::max<std::size_t>(1, threads));
    slots_ = threads;
    running_ = threads;
    for (std::size_t slot = 0; slot < threads; ++slot) {
      threads_.emplace_back(&FilesRun::work, this, slot);
    }
    coordinate();
    for (auto& thread : threads_) {
      thread.join();
    }
    deliver(take_pending());

    FilesSummary summary;
    {
      const std::lock_guard lock(mutex_);
      summary.hashed = hashed_;
      summary.failed = failed_;
      summary.bytes = bytes_done_;
    }
    summary.not_hashed = order_.size() - summary.hashed - summary.failed;
    summary.partial = summary.not_hashed > 0 || token_.is_cancelled();
    summary.elapsed_ms = milliseconds_since(start_);
    report(snapshot(!summary.partial));
    return summary;
  }

 private:
  // Files the pipelined mode takes go first, largest first: a huge file started last would leave
  // the other processors idle at the end. The rest follow in list order, so rows fill in from the
  // top.
  void plan_order() {
    const DigestList probe = build_digest_list(options_);
    const unsigned weight = total_weight(probe);
    const unsigned processors = detail::resolve_processors(settings_);
    std::vector<std::size_t> large;
    std::vector<std::size_t> small;
    for (std::size_t i = 0; i < listing_.files.size(); ++i) {
      const ListedFile& file = listing_.files[i];
      if (file.state != ListedState::queued) {
        continue;
      }
      bytes_total_ += file.size;
      const auto plan = detail::plan_file(file.size, probe.size(), weight, processors);
      (plan.mode == detail::FileMode::pipelined ? large : small).push_back(i);
    }
    std::stable_sort(large.begin(), large.end(), [this](std::size_t a, std::size_t b) {
      return listing_.files[a].size > listing_.files[b].size;
    });
    order_ = std::move(large);
    order_.insert(order_.end(), small.begin(), small.end());
  }

  void work(std::size_t slot) noexcept {
    for (;;) {
      if (token_.is_cancelled()) {
        break;
      }
      const std::size_t at = next_.fetch_add(1, std::memory_order_relaxed);
      if (at >= order_.size()) {
        break;
      }
      const std::size_t index = order_[at];
      std::optional<FileRow> row;
      std::uint64_t bytes = 0;
      try {
        const ProgressCallback on_file_progress = [this, slot](const HashProgress& progress) {
          in_flight_[slot].store(progress.bytesProcessed, std::memory_order_relaxed);
        };
        FileHashOutcome outcome = hash_file(listed_path(listing_, listing_.files[index]), options_,
                                            token_, on_file_progress, settings_);
        if (auto* done = std::get_if<FileCompleted>(&outcome)) {
          bytes = done->total_bytes;
          std::vector<std::string> digests;
          digests.reserve(done->hashes.size());
          for (HashResult& result : done->hashes) {
            digests.push_back(std::move(result.hash));
          }
          row = FileHashed{index, bytes, std::move(digests)};
        } else if (auto* failure = std::get_if<Failed>(&outcome)) {
          row = FileFailed{index, std::move(failure->message)};
        }
      } catch (const std::exception& error) {
        row = FileFailed{index, std::string("Hash task failed: ") + error.what()};
      } catch (...) {
        row = FileFailed{index, "Hash task failed: unknown error"};
      }
      if (!row) {
        break;  // cancelled inside the file: it stays unhashed
      }
      finish_file(slot, std::move(*row), bytes);
    }
    const std::lock_guard lock(mutex_);
    --running_;
    if (running_ == 0) {
      wake_.notify_one();
    }
  }

  void finish_file(std::size_t slot, FileRow row, std::uint64_t bytes) noexcept {
    const std::lock_guard lock(mutex_);
    in_flight_[slot].store(0, std::memory_order_relaxed);
    ++files_done_;
    bytes_done_ += bytes;
    ++(std::holds_alternative<FileHashed>(row) ? hashed_ : failed_);
    try {
      pending_.push_back(std::move(row));
    } catch (...) {
      // Out of memory for one more row: the count above still tells the page it finished.
    }
    if (pending_.size() == BATCH_ROWS) {
      wake_.notify_one();
    }
  }

  void coordinate() {
    std::unique_lock lock(mutex_);
    while (running_ > 0) {
      wake_.wait_for(lock, FLUSH_INTERVAL,
                     [this] { return running_ == 0 || pending_.size() >= BATCH_ROWS; });
      std::vector<FileRow> batch = std::exchange(pending_, {});
      lock.unlock();
      deliver(std::move(batch));
      if (Clock::now() - last_report_ >= FLUSH_INTERVAL) {
        report(snapshot(false));
      }
      lock.lock();
    }
  }

  std::vector<FileRow> take_pending() {
    const std::lock_guard lock(mutex_);
    return std::exchange(pending_, {});
  }

  FilesProgress snapshot(bool final) {
    FilesProgress progress;
    {
      const std::lock_guard lock(mutex_);
      progress.files_done = files_done_;
      progress.bytes_done = bytes_done_;
      for (std::size_t slot = 0; slot < slots_; ++slot) {
        progress.bytes_done += in_flight_[slot].load(std::memory_order_relaxed);
      }
    }
    progress.files_total = order_.size();
    progress.bytes_total = std::max(bytes_total_, progress.bytes_done);
    progress.elapsed_ms = milliseconds_since(start_);
    const double work_total = static_cast<double>(progress.bytes_total) +
                              static_cast<double>(progress.files_total * PER_FILE_COST_BYTES);
    const double work_done = static_cast<double>(progress.bytes_done) +
                             static_cast<double>(progress.files_done * PER_FILE_COST_BYTES);
    const double fraction = work_total > 0 ? std::min(1.0, work_done / work_total) : 1.0;
    progress.percentage = final ? 100.0 : std::min(100.0 * fraction, RUNNING_PERCENT_CAP);
    if (progress.elapsed_ms > 0) {
      progress.bytes_per_second =
          static_cast<double>(progress.bytes_done) * 1000.0 / progress.elapsed_ms;
    }
    if (final) {
      progress.remaining_ms = 0.0;
    } else if (fraction > 0 && progress.elapsed_ms >= ESTIMATE_AFTER_MS) {
      progress.remaining_ms = progress.elapsed_ms * (1.0 - fraction) / fraction;
    }
    return progress;
  }

  void deliver(std::vector<FileRow>&& rows) {
    if (rows.empty() || !on_rows_) {
      return;
    }
    try {
      on_rows_(std::move(rows));
    } catch (...) {
    }
  }

  void report(const FilesProgress& progress) {
    last_report_ = Clock::now();
    if (!on_progress_) {
      return;
    }
    try {
      on_progress_(progress);
    } catch (...) {
    }
  }

  const FileListing& listing_;
  const HashOptions& options_;
  const CancelToken& token_;
  const FilesProgressCallback& on_progress_;
  const FileRowsCallback& on_rows_;
  const EngineSettings& settings_;

  std::vector<std::size_t> order_;  // indexes of the queued files, in the order they are taken
  std::uint64_t bytes_total_ = 0;
  std::atomic<std::size_t> next_{0};
  Clock::time_point start_;
  Clock::time_point last_report_;  // the coordinator's own

  // What a file thread is reading now, so a huge file moves the bar before it ends.
  std::unique_ptr<std::atomic<std::uint64_t>[]> in_flight_;
  std::size_t slots_ = 0;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<FileRow> pending_;
  std::size_t running_ = 0;
  std::uint64_t files_done_ = 0;
  std::uint64_t bytes_done_ = 0;
  std::uint64_t hashed_ = 0;
  std::uint64_t failed_ = 0;

  // Last, so that on an unexpected way out they are joined before what they use is gone.
  std::vector<std::jthread> threads_;
};

}  // namespace

std::vector<std::string_view> selected_names(const HashOptions& options) {
  std::vector<std::string_view> names;
  for (const AlgorithmInfo& info : catalogue()) {
    if (options.is_selected(info.algorithm)) {
      names.push_back(info.display_name);
    }
  }
  return names;
}

FilesSummary hash_files(const FileListing& listing, const HashOptions& options,
                        const CancelToken& token, const FilesProgressCallback& on_progress,
                        const FileRowsCallback& on_rows, const EngineSettings& settings) {
  FilesRun run(listing, options, token, on_progress, on_rows, settings);
  return run.run();
}

}  // namespace tarnvell::hasher
