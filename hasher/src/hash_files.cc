// The many-files task: file threads take the next file from one queue and run hash_file on it; the
// calling thread coordinates: it walks the chosen folders (feeding the queue as it finds files),
// and passes new entries, finished rows and progress on in batches.
#include "hasher/hash_files.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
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
// Files found by the walk reach the file threads in handfuls: one lock per file would cost more
// than a tiny file's hashing. A thread with nothing to do gets what there is after a short wait,
// so a slow walk through a few large files never keeps the processors waiting for a full handful.
constexpr std::size_t HANDFUL = 64;
constexpr auto IDLE_HAND_OVER = std::chrono::milliseconds(2);
// Opening, reading and closing a file costs about what hashing this many bytes does; the estimate
// counts it so that a folder of empty files has progress and a time remaining too.
constexpr std::uint64_t PER_FILE_COST_BYTES = 16'384;
// An estimate needs this much of a run behind it before it means anything.
constexpr double ESTIMATE_AFTER_MS = 250.0;
constexpr double RUNNING_PERCENT_CAP = 99.9;

double milliseconds_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Work {
  std::size_t index;
  std::uint64_t size;
  std::string path;
};

// Largest on top of the heap.
bool smaller(const Work& a, const Work& b) { return a.size < b.size; }

// One run over files that arrive while it runs. Its threads take files from a queue; the
// coordinating thread (the one that built the run) adds files, says when there are no more and
// flushes what is finished; every callback is called there.
class FilesRun {
 public:
  // `walking`: files arrive while the walk goes on, and the threads start on them at once. A
  // listing known in full is handed over whole at the end, so its largest file goes first.
  FilesRun(const HashOptions& options, const CancelToken& token, const FilesCallbacks& callbacks,
           const EngineSettings& settings, bool walking)
      : options_(options),
        token_(token),
        callbacks_(callbacks),
        settings_(settings),
        walking_(walking) {
    // A selection the crypto library refuses plans nothing here: each file's own hash_file answers
    // the refusal.
    if (const auto probe = build_digest_list(options_); probe) {
      digests_ = probe->size();
      weight_ = total_weight(*probe);
      if (digests_ == 1) {
        lone_ = detail::lone_run(probe->front().algorithm());
      }
    }
    processors_ = std::max(1u, detail::resolve_processors(settings_));
    // Asked once here, not once per file: a tiny file pays for every system call.
    settings_.processor_count = processors_;
  }

  FilesRun(const FilesRun&) = delete;
  FilesRun& operator=(const FilesRun&) = delete;

  ~FilesRun() {
    // Only reached early when the coordinator itself threw: the threads must not wait forever.
    {
      const std::lock_guard lock(mutex_);
      closed_ = true;
      abandoned_ = true;
    }
    work_ready_.notify_all();
  }

  void start() {
    start_ = Clock::now();
    last_flush_ = start_;
    last_hand_over_ = start_;
    in_flight_ = std::make_unique<std::atomic<std::uint64_t>[]>(processors_);
    running_ = processors_;
    for (std::size_t slot = 0; slot < processors_; ++slot) {
      threads_.emplace_back(&FilesRun::work, this, slot);
    }
  }

  // An entry of the listing, in list order: queued when it is a file to hash.
  void add(const FileListing& listing, std::size_t index) {
    const ListedFile& file = listing.files[index];
    if (file.state == ListedState::queued) {
      incoming_.push_back(Work{index, file.size, listed_path(listing, file)});
      ++files_total_;
      bytes_total_ += file.size;
      if (walking_ &&
          (incoming_.size() >= HANDFUL || (idle_.load(std::memory_order_relaxed) > 0 &&
                                           Clock::now() - last_hand_over_ >= IDLE_HAND_OVER))) {
        hand_over();
      }
    }
    // Skipped and failed entries count too: a walk through thousands of them still shows.
    if (Clock::now() - last_flush_ >= FLUSH_INTERVAL) {
      flush(listing, false);
    }
  }

  // Waits for every file, flushing on the way, and ends the threads.
  FilesSummary finish(const FileListing& listing) {
    hand_over();
    {
      const std::lock_guard lock(mutex_);
      closed_ = true;
    }
    work_ready_.notify_all();
    listing_done_ = true;
    std::unique_lock lock(mutex_);
    while (running_ > 0) {
      rows_ready_.wait_for(lock, FLUSH_INTERVAL,
                           [this] { return running_ == 0 || pending_.size() >= BATCH_ROWS; });
      lock.unlock();
      flush(listing, false);
      lock.lock();
    }
    lock.unlock();
    for (auto& thread : threads_) {
      thread.join();
    }
    FilesSummary summary;
    {
      const std::lock_guard done(mutex_);
      summary.hashed = hashed_;
      summary.failed = failed_;
      summary.bytes = bytes_done_;
    }
    summary.not_hashed = files_total_ - summary.hashed - summary.failed;
    summary.partial = summary.not_hashed > 0 || token_.is_cancelled();
    summary.elapsed_ms = milliseconds_since(start_);
    flush(listing, !summary.partial);
    return summary;
  }

 private:
  void hand_over() {
    if (incoming_.empty()) {
      return;
    }
    {
      const std::lock_guard lock(mutex_);
      for (Work& work : incoming_) {
        const auto plan = detail::plan_file(work.size, digests_, weight_, processors_, lone_);
        // A file whose plan takes more threads than the one it runs on waits for the large lane.
        if (plan.mode != detail::FileMode::single_thread) {
          large_.push_back(std::move(work));
          std::push_heap(large_.begin(), large_.end(), smaller);
        } else {
          small_.push_back(std::move(work));
        }
      }
    }
    incoming_.clear();
    last_hand_over_ = Clock::now();
    work_ready_.notify_all();
  }

  // Files the pipelined mode takes go first, largest first: a huge file started last would leave
  // the other processors idle at the end. The rest follow in list order, so rows fill in from the
  // top. False when the run is over for this thread.
  bool take(Work& out) {
    std::unique_lock lock(mutex_);
    const auto ready = [this] {
      return abandoned_ || token_.is_cancelled() || !large_.empty() || !small_.empty() || closed_;
    };
    if (!ready()) {
      idle_.fetch_add(1, std::memory_order_relaxed);
      work_ready_.wait(lock, ready);
      idle_.fetch_sub(1, std::memory_order_relaxed);
    }
    if (abandoned_ || token_.is_cancelled()) {
      return false;
    }
    if (!large_.empty()) {
      std::pop_heap(large_.begin(), large_.end(), smaller);
      out = std::move(large_.back());
      large_.pop_back();
      return true;
    }
    if (!small_.empty()) {
      out = std::move(small_.front());
      small_.pop_front();
      return true;
    }
    return false;  // closed and empty
  }

  void work(std::size_t slot) noexcept {
    Work work;
    while (take(work)) {
      std::optional<FileRow> row;
      std::uint64_t bytes = 0;
      try {
        const ProgressCallback on_file_progress = [this, slot](const HashProgress& progress) {
          in_flight_[slot].store(progress.bytesProcessed, std::memory_order_relaxed);
        };
        FileHashOutcome outcome =
            hash_file(work.path, options_, token_, on_file_progress, settings_);
        if (auto* done = std::get_if<FileCompleted>(&outcome)) {
          bytes = done->total_bytes;
          std::vector<std::string> digests;
          digests.reserve(done->hashes.size());
          for (HashResult& result : done->hashes) {
            digests.push_back(std::move(result.hash));
          }
          row = FileHashed{work.index, bytes, std::move(digests)};
        } else if (auto* failure = std::get_if<Failed>(&outcome)) {
          row = FileFailed{work.index, std::move(failure->message)};
        }
      } catch (const std::exception& error) {
        row = FileFailed{work.index, std::string("Hash task failed: ") + error.what()};
      } catch (...) {
        row = FileFailed{work.index, "Hash task failed: unknown error"};
      }
      if (!row) {
        break;  // cancelled inside the file: it stays unhashed
      }
      finish_file(slot, std::move(*row), bytes);
    }
    const std::lock_guard lock(mutex_);
    --running_;
    if (running_ == 0) {
      rows_ready_.notify_one();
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
      // Out of memory for one more row: the counts above still tell the page it finished.
    }
    if (pending_.size() == BATCH_ROWS) {
      rows_ready_.notify_one();
    }
  }

  // New entries first, then the rows that name them, then progress.
  void flush(const FileListing& listing, bool final) {
    const std::size_t listed = listing.files.size();
    if (listed > listed_sent_ || !listing_announced_) {
      listing_announced_ = true;
      call([&] {
        if (callbacks_.on_listed) {
          callbacks_.on_listed(listing, listed_sent_, listed - listed_sent_);
        }
      });
      listed_sent_ = listed;
    }
    std::vector<FileRow> rows;
    {
      const std::lock_guard lock(mutex_);
      rows = std::exchange(pending_, {});
    }
    if (!rows.empty() && callbacks_.on_rows) {
      call([&] { callbacks_.on_rows(std::move(rows)); });
    }
    const FilesProgress progress = snapshot(final);
    call([&] {
      if (callbacks_.on_progress) {
        callbacks_.on_progress(progress);
      }
    });
    last_flush_ = Clock::now();
  }

  // Callbacks that throw are ignored, as a failed progress send is for hash_file.
  template <class Fn>
  static void call(Fn&& fn) {
    try {
      fn();
    } catch (...) {
    }
  }

  FilesProgress snapshot(bool final) {
    FilesProgress progress;
    {
      const std::lock_guard lock(mutex_);
      progress.files_done = files_done_;
      progress.bytes_done = bytes_done_;
      for (std::size_t slot = 0; in_flight_ && slot < processors_; ++slot) {
        progress.bytes_done += in_flight_[slot].load(std::memory_order_relaxed);
      }
    }
    progress.files_total = files_total_;
    progress.bytes_total = std::max(bytes_total_, progress.bytes_done);
    progress.listing_done = listing_done_;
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
    } else if (listing_done_ && fraction > 0 && progress.elapsed_ms >= ESTIMATE_AFTER_MS) {
      progress.remaining_ms = progress.elapsed_ms * (1.0 - fraction) / fraction;
    }
    return progress;
  }

  const HashOptions& options_;
  const CancelToken& token_;
  const FilesCallbacks& callbacks_;
  EngineSettings settings_;  // handed to every file, its processor count resolved
  const bool walking_;
  std::size_t digests_ = 0;
  unsigned weight_ = 0;
  detail::LoneRun lone_ = detail::LoneRun::pipelined;
  unsigned processors_ = 1;

  // The coordinator's own.
  std::vector<Work> incoming_;
  std::uint64_t files_total_ = 0;
  std::uint64_t bytes_total_ = 0;
  std::size_t listed_sent_ = 0;
  bool listing_announced_ = false;
  bool listing_done_ = false;
  Clock::time_point start_;
  Clock::time_point last_flush_;
  Clock::time_point last_hand_over_;

  // What a file thread is reading now, so a huge file moves the bar before it ends.
  std::unique_ptr<std::atomic<std::uint64_t>[]> in_flight_;

  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable rows_ready_;
  std::atomic<unsigned> idle_{0};  // file threads waiting for work; read without the lock
  std::vector<Work> large_;        // a heap, largest on top
  std::deque<Work> small_;
  bool closed_ = false;     // no more files will come
  bool abandoned_ = false;  // the coordinator is gone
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

WalkedFiles walk_and_hash_files(std::span<const std::string> roots, const HashOptions& options,
                                const CancelToken& token, const FilesCallbacks& callbacks,
                                const EngineSettings& settings) {
  WalkedFiles out;
  FilesRun run(options, token, callbacks, settings, true);
  run.start();
  walk_files(roots, token, out.listing,
             [&run](const FileListing& listing) { run.add(listing, listing.files.size() - 1); });
  out.summary = run.finish(out.listing);
  return out;
}

FilesSummary hash_files(const FileListing& listing, const HashOptions& options,
                        const CancelToken& token, const FilesProgressCallback& on_progress,
                        const FileRowsCallback& on_rows, const EngineSettings& settings) {
  const FilesCallbacks callbacks{{}, on_rows, on_progress};
  FilesRun run(options, token, callbacks, settings, false);
  run.start();
  for (std::size_t index = 0; index < listing.files.size(); ++index) {
    run.add(listing, index);
  }
  return run.finish(listing);
}

}  // namespace tarnvell::hasher
