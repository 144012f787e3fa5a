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
// After a cancel, file threads leave within one piece; one that has not left after this long is
// inside a read that may never return (a dead network mount), and the run answers without it.
constexpr auto LET_GO_AFTER = std::chrono::milliseconds(250);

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

// What the coordinator and the file threads share. Each file thread holds it too, so that one left
// inside a read that never returns keeps what it uses after the run has answered and gone.
struct FilesShared {
  FilesShared(const CancelToken& token, const EngineSettings& settings, unsigned processors)
      : token(token),
        settings(settings),
        processors(processors),
        in_flight(std::make_unique<std::atomic<std::uint64_t>[]>(processors)),
        left(processors, false),
        abandoned_slot(processors, false) {}

  const CancelToken token;
  const EngineSettings settings;  // handed to every file, its processor count resolved
  const unsigned processors;

  // What a file thread is reading now, so a huge file moves the bar before it ends.
  std::unique_ptr<std::atomic<std::uint64_t>[]> in_flight;

  std::mutex mutex;
  std::condition_variable work_ready;
  std::condition_variable rows_ready;
  std::atomic<unsigned> idle{0};  // file threads waiting for work; read without the lock
  std::vector<FileWork> large;    // a heap, largest on top
  std::deque<FileWork> small;
  bool closed = false;     // no more files will come
  bool abandoned = false;  // the coordinator is gone: nothing a thread finishes counts any more
  std::vector<FileRow> pending;
  std::size_t running = 0;
  std::size_t outstanding = 0;  // handed over and not finished
  std::uint64_t files_done = 0;
  std::uint64_t bytes_done = 0;
  std::uint64_t hashed = 0;
  std::uint64_t failed = 0;
  std::vector<bool> left;            // by slot: the thread is out of its loop
  std::vector<bool> abandoned_slot;  // by slot: the thread was let go while inside a file
};

// Threads let go by runs that have answered, still inside a read.
std::atomic<std::size_t> abandoned_threads{0};

// Files the pipelined mode takes go first, largest first: a huge file started last would leave
// the other processors idle at the end. The rest follow in the order they came, so rows fill in
// from the top. False when the run is over for this thread.
bool take(FilesShared& shared, FileWork& out) {
  std::unique_lock lock(shared.mutex);
  const auto ready = [&shared] {
    return shared.abandoned || shared.token.is_cancelled() || !shared.large.empty() ||
           !shared.small.empty() || shared.closed;
  };
  if (!ready()) {
    shared.idle.fetch_add(1, std::memory_order_relaxed);
    shared.work_ready.wait(lock, ready);
    shared.idle.fetch_sub(1, std::memory_order_relaxed);
  }
  if (shared.abandoned || shared.token.is_cancelled()) {
    return false;
  }
  if (!shared.large.empty()) {
    std::pop_heap(shared.large.begin(), shared.large.end(), smaller);
    out = std::move(shared.large.back());
    shared.large.pop_back();
    return true;
  }
  if (!shared.small.empty()) {
    out = std::move(shared.small.front());
    shared.small.pop_front();
    return true;
  }
  return false;  // closed and empty
}

void finish_file(FilesShared& shared, std::size_t slot, FileRow row, std::uint64_t bytes) noexcept {
  const std::lock_guard lock(shared.mutex);
  shared.in_flight[slot].store(0, std::memory_order_relaxed);
  if (shared.abandoned) {
    return;  // the run has answered without this file
  }
  ++shared.files_done;
  --shared.outstanding;
  shared.bytes_done += bytes;
  ++(std::holds_alternative<FileHashed>(row) ? shared.hashed : shared.failed);
  try {
    shared.pending.push_back(std::move(row));
  } catch (...) {
    // Out of memory for one more row: the counts above still tell the page it finished.
  }
  if (shared.pending.size() == BATCH_ROWS || shared.outstanding == 0) {
    shared.rows_ready.notify_one();
  }
}

FileHashOutcome hash_one(const FilesShared& shared, const FileWork& work,
                         const ProgressCallback& on_progress) {
  if (work.identity) {
    return hash_listed_file(work.path, *work.identity, work.options, shared.token, on_progress,
                            shared.settings);
  }
  return hash_examined_file(work.path, work.options, shared.token, on_progress, shared.settings);
}

void serve_files(const std::shared_ptr<FilesShared> shared, std::size_t slot) noexcept {
  FileWork work;
  while (take(*shared, work)) {
    std::optional<FileRow> row;
    std::uint64_t bytes = 0;
    try {
      const ProgressCallback on_file_progress = [&shared = *shared, slot](const HashProgress& p) {
        shared.in_flight[slot].store(p.bytesProcessed, std::memory_order_relaxed);
      };
      FileHashOutcome outcome = hash_one(*shared, work, on_file_progress);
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
    finish_file(*shared, slot, std::move(*row), bytes);
  }
  const std::lock_guard lock(shared->mutex);
  shared->left[slot] = true;
  if (shared->abandoned_slot[slot]) {
    abandoned_threads.fetch_sub(1, std::memory_order_relaxed);
  }
  --shared->running;
  if (shared->running == 0) {
    shared->rows_ready.notify_one();
  }
}

}  // namespace

// The run behind FilesTask: its threads take files from the shared queue; the coordinating thread
// (the one that built it) adds files and flushes what is finished, and every callback is called
// there.
class FilesTask::Run {
 public:
  Run(const CancelToken& token, FilesTaskCallbacks callbacks, const EngineSettings& settings)
      : callbacks_(std::move(callbacks)) {
    EngineSettings resolved = settings;
    const unsigned processors = std::max(1u, detail::resolve_processors(resolved));
    // Asked once here, not once per file: a tiny file pays for every system call.
    resolved.processor_count = processors;
    shared_ = std::make_shared<FilesShared>(token, resolved, processors);
    start_ = Clock::now();
    last_flush_ = start_;
    last_hand_over_ = start_;
    shared_->running = processors;
    try {
      for (std::size_t slot = 0; slot < processors; ++slot) {
        threads_.emplace_back(&serve_files, shared_, slot);
      }
    } catch (...) {
      // The threads that started must not wait for files that will never come.
      {
        const std::lock_guard lock(shared_->mutex);
        shared_->running -= processors - threads_.size();
      }
      let_threads_go(Clock::now() + LET_GO_AFTER);
      throw;
    }
  }

  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  // Reached before finish() only when the coordinator itself threw: the threads must not wait
  // forever, nor take another file.
  ~Run() {
    if (!threads_.empty()) {
      {
        const std::lock_guard lock(shared_->mutex);
        shared_->abandoned = true;
      }
      let_threads_go(Clock::now() + LET_GO_AFTER);
    }
  }

  void set_totals(std::uint64_t files, std::uint64_t bytes) {
    files_total_ = files;
    bytes_total_ = bytes;
    totals_set_ = true;
  }

  void add(FileWork work) {
    count(work);
    incoming_.push_back(std::move(work));
    if (finishing_ || incoming_.size() >= HANDFUL ||
        (shared_->idle.load(std::memory_order_relaxed) > 0 &&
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
    FilesShared& shared = *shared_;
    std::optional<Clock::time_point> cancel_seen;
    for (;;) {
      {
        std::unique_lock lock(shared.mutex);
        const auto over = [&shared] { return shared.outstanding == 0 || shared.running == 0; };
        if (over() && shared.pending.empty()) {
          break;
        }
        if (shared.token.is_cancelled()) {
          // Threads waiting for work see the cancel only when woken.
          shared.work_ready.notify_all();
          const auto now = Clock::now();
          if (!cancel_seen) {
            cancel_seen = now;
          } else if (now - *cancel_seen >= LET_GO_AFTER && shared.pending.empty()) {
            break;  // what is still running waits for a read
          }
        }
        shared.rows_ready.wait_for(lock, FLUSH_INTERVAL,
                                   [&] { return over() || shared.pending.size() >= BATCH_ROWS; });
      }
      // The rows that decide more work add it here, before the end is judged again.
      flush(false);
    }
    let_threads_go(cancel_seen ? *cancel_seen + LET_GO_AFTER : Clock::now() + LET_GO_AFTER);
    FilesSummary summary;
    {
      const std::lock_guard done(shared.mutex);
      summary.hashed = shared.hashed;
      summary.failed = shared.failed;
      summary.bytes = shared.bytes_done;
    }
    const std::uint64_t finished = summary.hashed + summary.failed;
    summary.not_hashed = files_total_ > finished ? files_total_ - finished : 0;
    summary.partial = summary.not_hashed > 0 || shared.token.is_cancelled();
    summary.elapsed_ms = milliseconds_since(start_);
    flush(!summary.partial);
    return summary;
  }

 private:
  // Ends the run for the file threads: no more files come. Those out of their loop by `deadline`
  // are joined; one still inside a file then (after a cancel, a read that does not return) is let
  // go, and the files that never started with it, so that the run answers now.
  void let_threads_go(Clock::time_point deadline) {
    FilesShared& shared = *shared_;
    {
      const std::lock_guard lock(shared.mutex);
      shared.closed = true;
    }
    shared.work_ready.notify_all();
    std::vector<bool> inside;
    {
      std::unique_lock lock(shared.mutex);
      // Threads a cancel has just reached leave within one piece.
      shared.rows_ready.wait_until(lock, deadline, [&shared] { return shared.running == 0; });
      if (shared.running > 0) {
        // Rows the threads may yet finish count for nothing: the run answers without them.
        shared.abandoned = true;
        shared.large = {};
        shared.small = {};
        for (std::size_t slot = 0; slot < threads_.size(); ++slot) {
          if (!shared.left[slot]) {
            shared.abandoned_slot[slot] = true;
            abandoned_threads.fetch_add(1, std::memory_order_relaxed);
          }
        }
      }
      inside = shared.abandoned_slot;
    }
    for (std::size_t slot = 0; slot < threads_.size(); ++slot) {
      if (inside[slot]) {
        threads_[slot].detach();
      } else {
        threads_[slot].join();
      }
    }
    threads_.clear();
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
    FilesShared& shared = *shared_;
    {
      const std::lock_guard lock(shared.mutex);
      for (FileWork& work : incoming_) {
        // A file whose plan takes more threads than the one it runs on waits for the large lane.
        if (detail::plan_file(work.size, work.options, shared.processors).mode !=
            detail::FileMode::single_thread) {
          shared.large.push_back(std::move(work));
          std::push_heap(shared.large.begin(), shared.large.end(), smaller);
        } else {
          shared.small.push_back(std::move(work));
        }
      }
      shared.outstanding += incoming_.size();
    }
    incoming_.clear();
    last_hand_over_ = Clock::now();
    shared.work_ready.notify_all();
  }

  // What the rows name first, then the rows, then progress.
  void flush(bool final) {
    flushing_ = true;
    if (callbacks_.before_rows) {
      call(callbacks_.before_rows);
    }
    std::vector<FileRow> rows;
    {
      const std::lock_guard lock(shared_->mutex);
      rows = std::exchange(shared_->pending, {});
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
    FilesShared& shared = *shared_;
    FilesProgress progress;
    {
      const std::lock_guard lock(shared.mutex);
      progress.files_done = shared.files_done;
      progress.bytes_done = shared.bytes_done;
      if (!shared.abandoned) {
        for (std::size_t slot = 0; slot < shared.processors; ++slot) {
          progress.bytes_done += shared.in_flight[slot].load(std::memory_order_relaxed);
        }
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

  const FilesTaskCallbacks callbacks_;
  std::shared_ptr<FilesShared> shared_;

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

  // Joined, or let go, by let_threads_go().
  std::vector<std::thread> threads_;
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

std::size_t abandoned_file_threads() noexcept {
  return abandoned_threads.load(std::memory_order_relaxed);
}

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
      task.add(FileWork{index, join_path(listing.base, file.relative), file.size, options,
                        file.identity});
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
