// The many-files task: file threads take the next file from one queue and hash it; the coordinating
// thread adds files (a walk feeds them as it finds them), and passes finished rows and progress on
// in batches.
#include "hasher/hash_files.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#include "engine_common.h"
#include "mode.h"
#include "tarnvell/file_system.h"

namespace tarnvell::hasher {

namespace {

using Clock = std::chrono::steady_clock;

// Rows and progress go out at this pace: smooth for the page, a few messages a second at most.
constexpr auto FLUSH_INTERVAL = std::chrono::milliseconds(50);
// A batch this long goes out at once, so a burst of tiny files never piles up in memory.
constexpr std::size_t BATCH_ROWS = 4096;
// Files found one at a time reach the file threads in handfuls: one lock per file would cost more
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

// Largest on top of the heap.
bool smaller(const FileWork& a, const FileWork& b) { return a.size < b.size; }

// Callbacks that throw are ignored, as a failed progress send is for hash_file.
template <class Fn>
void call(Fn&& fn) {
  try {
    fn();
  } catch (...) {
  }
}

}  // namespace

// The run behind FilesTask: its threads take files from a queue; the coordinating thread (the one
// that built it) adds files and flushes what is finished, and every callback is called there.
class FilesTask::Run {
 public:
  Run(const CancelToken& token, FilesTaskCallbacks callbacks, const EngineSettings& settings)
      : token_(token), callbacks_(std::move(callbacks)), settings_(settings) {
    processors_ = std::max(1u, detail::resolve_processors(settings_));
    // Asked once here, not once per file: a tiny file pays for every system call.
    settings_.processor_count = processors_;
    start_ = Clock::now();
    last_flush_ = start_;
    last_hand_over_ = start_;
    in_flight_ = std::make_unique<std::atomic<std::uint64_t>[]>(processors_);
    running_ = processors_;
    try {
      for (std::size_t slot = 0; slot < processors_; ++slot) {
        threads_.emplace_back(&Run::work, this, slot);
      }
    } catch (...) {
      // No destructor runs for a half-built run: the threads started must be let go here, before
      // the members that join them are destroyed.
      abandon();
      throw;
    }
  }

  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  // Reached before finish() only when the coordinator itself threw: the threads must not wait
  // forever.
  ~Run() { abandon(); }

  void set_totals(std::uint64_t files, std::uint64_t bytes) {
    files_total_ = files;
    bytes_total_ = bytes;
    totals_set_ = true;
  }

  void add(FileWork work) {
    count(work);
    incoming_.push_back(std::move(work));
    if (finishing_ || incoming_.size() >= HANDFUL ||
        (idle_.load(std::memory_order_relaxed) > 0 &&
         Clock::now() - last_hand_over_ >= IDLE_HAND_OVER)) {
      hand_over();
    }
    keep_pace();
  }

  void add(std::vector<FileWork> work) {
    for (FileWork& file : work) {
      count(file);
      incoming_.push_back(std::move(file));
    }
    hand_over();
    keep_pace();
  }

  void keep_pace() {
    if (!flushing_ && Clock::now() - last_flush_ >= FLUSH_INTERVAL) {
      flush(false);
    }
  }

  FilesSummary finish() {
    finishing_ = true;
    hand_over();
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        const auto over = [this] { return outstanding_ == 0 || running_ == 0; };
        if (over() && pending_.empty()) {
          break;
        }
        if (token_.is_cancelled()) {
          // Threads waiting for work see the cancel only when woken.
          work_ready_.notify_all();
        }
        rows_ready_.wait_for(lock, FLUSH_INTERVAL,
                             [&] { return over() || pending_.size() >= BATCH_ROWS; });
      }
      // The rows that decide more work add it here, before the end is judged again.
      flush(false);
    }
    {
      const std::lock_guard lock(mutex_);
      closed_ = true;
    }
    work_ready_.notify_all();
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
    const std::uint64_t finished = summary.hashed + summary.failed;
    summary.not_hashed = files_total_ > finished ? files_total_ - finished : 0;
    summary.partial = summary.not_hashed > 0 || token_.is_cancelled();
    summary.elapsed_ms = milliseconds_since(start_);
    flush(!summary.partial);
    return summary;
  }

 private:
  void abandon() {
    {
      const std::lock_guard lock(mutex_);
      closed_ = true;
      abandoned_ = true;
    }
    work_ready_.notify_all();
  }

  void count(const FileWork& work) {
    if (!totals_set_) {
      ++files_total_;
      bytes_total_ += work.size;
    }
  }

  void hand_over() {
    if (incoming_.empty()) {
      return;
    }
    {
      const std::lock_guard lock(mutex_);
      for (FileWork& work : incoming_) {
        // A file whose plan takes more threads than the one it runs on waits for the large lane.
        if (detail::plan_file(work.size, work.options, processors_).mode !=
            detail::FileMode::single_thread) {
          large_.push_back(std::move(work));
          std::push_heap(large_.begin(), large_.end(), smaller);
        } else {
          small_.push_back(std::move(work));
        }
      }
      outstanding_ += incoming_.size();
    }
    incoming_.clear();
    last_hand_over_ = Clock::now();
    work_ready_.notify_all();
  }

  // Files the pipelined mode takes go first, largest first: a huge file started last would leave
  // the other processors idle at the end. The rest follow in the order they came, so rows fill in
  // from the top. False when the run is over for this thread.
  bool take(FileWork& out) {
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
    FileWork work;
    while (take(work)) {
      std::optional<FileRow> row;
      std::uint64_t bytes = 0;
      try {
        const ProgressCallback on_file_progress = [this, slot](const HashProgress& progress) {
          in_flight_[slot].store(progress.bytesProcessed, std::memory_order_relaxed);
        };
        FileHashOutcome outcome = hash_examined_file(
            work.path, work.options, token_, on_file_progress,
            work.read ? EngineSettings{settings_.processor_count, work.read, true} : settings_);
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
    --outstanding_;
    bytes_done_ += bytes;
    ++(std::holds_alternative<FileHashed>(row) ? hashed_ : failed_);
    try {
      pending_.push_back(std::move(row));
    } catch (...) {
      // Out of memory for one more row: the counts above still tell the page it finished.
    }
    if (pending_.size() == BATCH_ROWS || outstanding_ == 0) {
      rows_ready_.notify_one();
    }
  }

  // What the rows name first, then the rows, then progress.
  void flush(bool final) {
    flushing_ = true;
    if (callbacks_.before_rows) {
      call(callbacks_.before_rows);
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
    if (callbacks_.on_progress) {
      call([&] { callbacks_.on_progress(progress); });
    }
    last_flush_ = Clock::now();
    flushing_ = false;
  }

  FilesProgress snapshot(bool final) {
    FilesProgress progress;
    {
      const std::lock_guard lock(mutex_);
      progress.files_done = files_done_;
      progress.bytes_done = bytes_done_;
      for (std::size_t slot = 0; slot < processors_; ++slot) {
        progress.bytes_done += in_flight_[slot].load(std::memory_order_relaxed);
      }
    }
    progress.files_total = std::max(files_total_, progress.files_done);
    progress.bytes_total = std::max(bytes_total_, progress.bytes_done);
    progress.listing_done = totals_set_ || finishing_;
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
    } else if (progress.listing_done && fraction > 0 && progress.elapsed_ms >= ESTIMATE_AFTER_MS) {
      progress.remaining_ms = progress.elapsed_ms * (1.0 - fraction) / fraction;
    }
    return progress;
  }

  const CancelToken token_;
  const FilesTaskCallbacks callbacks_;
  EngineSettings settings_;  // handed to every file, its processor count resolved
  unsigned processors_ = 1;

  // The coordinator's own.
  std::vector<FileWork> incoming_;
  std::uint64_t files_total_ = 0;
  std::uint64_t bytes_total_ = 0;
  bool totals_set_ = false;
  bool finishing_ = false;  // no file comes but those the rows decide; each goes over at once
  bool flushing_ = false;   // a flush is under way: a file its rows add does not start another
  Clock::time_point start_;
  Clock::time_point last_flush_;
  Clock::time_point last_hand_over_;

  // What a file thread is reading now, so a huge file moves the bar before it ends.
  std::unique_ptr<std::atomic<std::uint64_t>[]> in_flight_;

  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable rows_ready_;
  std::atomic<unsigned> idle_{0};  // file threads waiting for work; read without the lock
  std::vector<FileWork> large_;    // a heap, largest on top
  std::deque<FileWork> small_;
  bool closed_ = false;     // no more files will come
  bool abandoned_ = false;  // the coordinator is gone
  std::vector<FileRow> pending_;
  std::size_t running_ = 0;
  std::size_t outstanding_ = 0;  // handed over and not finished
  std::uint64_t files_done_ = 0;
  std::uint64_t bytes_done_ = 0;
  std::uint64_t hashed_ = 0;
  std::uint64_t failed_ = 0;

  // Last, so that on an unexpected way out they are joined before what they use is gone.
  std::vector<std::jthread> threads_;
};

FilesTask::FilesTask(const CancelToken& token, FilesTaskCallbacks callbacks,
                     const EngineSettings& settings)
    : run_(std::make_unique<Run>(token, std::move(callbacks), settings)) {}

FilesTask::~FilesTask() = default;

void FilesTask::set_totals(std::uint64_t files, std::uint64_t bytes) {
  run_->set_totals(files, bytes);
}

void FilesTask::add(FileWork work) { run_->add(std::move(work)); }

void FilesTask::add(std::vector<FileWork> work) { run_->add(std::move(work)); }

void FilesTask::keep_pace() { run_->keep_pace(); }

FilesSummary FilesTask::finish() { return run_->finish(); }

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
  // The entries go out before the rows that name them, and at least once, so that the page learns
  // the base of an empty listing too.
  std::size_t listed_sent = 0;
  bool announced = false;
  const auto announce = [&] {
    const std::size_t offset = listed_sent;
    listed_sent = out.listing.files.size();
    if ((listed_sent > offset || !announced) && callbacks.on_listed) {
      announced = true;
      callbacks.on_listed(out.listing, offset, listed_sent - offset);
    }
  };
  FilesTask task(token, {announce, callbacks.on_rows, callbacks.on_progress}, settings);
  walk_files(roots, token, out.listing, [&](const FileListing& listing) {
    const std::size_t index = listing.files.size() - 1;
    const ListedFile& file = listing.files[index];
    if (file.state == ListedState::queued) {
      task.add(FileWork{index, join_path(listing.base, file.relative), file.size, options});
    } else {
      // Skipped and failed entries count too: a walk through thousands of them still shows.
      task.keep_pace();
    }
  });
  out.summary = task.finish();
  return out;
}

FilesSummary hash_files(std::vector<FileWork> files, const CancelToken& token,
                        const FilesProgressCallback& on_progress, const FileRowsCallback& on_rows,
                        const EngineSettings& settings) {
  FilesTask task(token, {{}, on_rows, on_progress}, settings);
  task.add(std::move(files));
  return task.finish();
}

}  // namespace tarnvell::hasher
