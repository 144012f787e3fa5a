#include "file_pipeline.h"

namespace tarnvell::hasher::detail {
namespace {

// The reader runs at most two chunks ahead of the slowest worker, which bounds memory whatever the
// file size.
constexpr std::size_t CHUNK_CHANNEL_CAPACITY = 2;
// Room for every buffer a steady run has in flight to come back, so reading allocates none.
constexpr std::size_t RETURN_CHANNEL_CAPACITY = 4;

}  // namespace

FilePipeline::FilePipeline(const FileInput& input, DigestList list, std::size_t workers,
                           const CancelToken& token, ProgressReporter& progress)
    : input_(input),
      token_(token),
      progress_(progress),
      digest_count_(list.size()),
      groups_(assign_groups(std::move(list), workers)),
      reports_(workers),
      returns_(RETURN_CHANNEL_CAPACITY, workers) {
  for (std::size_t g = 0; g < workers; ++g) {
    chunk_channels_.push_back(std::make_unique<Channel<Chunk>>(CHUNK_CHANNEL_CAPACITY, 1));
  }
}

// Workers still run here only when a step threw: they would wait for chunks forever.
FilePipeline::~FilePipeline() {
  abort_.store(true);
  close_chunk_channels();
}

FileHashOutcome FilePipeline::run() {
  start_workers();
  progress_.restart_clock();
  if (token_.is_cancelled()) {
    cancelled_ = true;
  } else {
    read();
  }
  // The workers finish the chunks already queued, then their digests.
  close_chunk_channels();
  if (at_end_ && !token_.is_cancelled()) {
    drain();
  }
  join_workers();
  return collect();
}

void FilePipeline::start_workers() {
  workers_.reserve(groups_.size());
  for (std::size_t g = 0; g < groups_.size(); ++g) {
    workers_.emplace_back(&FilePipeline::work, this, g);
  }
}

void FilePipeline::read() {
  for (;;) {
    Buffer buffer;
    if (auto returned = returns_.try_recv()) {
      buffer = std::move(*returned);
    } else {
      buffer = std::make_unique<std::uint8_t[]>(CHUNK_BYTES);
    }
    const ReadOutcome outcome = input_.fill(buffer.get(), CHUNK_BYTES);
    if (outcome.error != 0) {
      abort_.store(true);
      failure_ = read_failure(outcome.error);
      return;
    }
    if (outcome.bytes == 0) {
      at_end_ = true;
      return;
    }
    if (!hand_over(make_chunk(std::move(buffer), outcome.bytes))) {
      cancelled_ = true;
      return;
    }
    read_total_ = saturating_add(read_total_, outcome.bytes);
    report_progress();
    if (token_.is_cancelled()) {
      cancelled_ = true;
      return;
    }
  }
}

// Every buffer that comes back is a chunk that every worker has hashed; the return channel closes
// once the last worker has ended.
void FilePipeline::drain() {
  for (;;) {
    std::optional<Buffer> returned;
    if (returns_.recv_for(PROGRESS_INTERVAL, returned) == RecvStatus::closed) {
      return;
    }
    report_progress();
    if (token_.is_cancelled()) {
      cancelled_ = true;
      return;
    }
  }
}

void FilePipeline::join_workers() {
  for (auto& worker : workers_) {
    if (worker.joinable()) {
      worker.join();
    }
  }
}

FileHashOutcome FilePipeline::collect() {
  auto gathered = gather_reports(reports_, digest_count_);
  if (gathered.abnormal) {
    return Failed{"Hash worker thread panicked"};
  }
  if (failure_) {
    return Failed{std::move(*failure_)};
  }
  if (cancelled_ || gathered.cancelled || token_.is_cancelled()) {
    return Cancelled{};
  }
  progress_.final(read_total_);
  return FileCompleted{std::move(gathered.hashes), read_total_, 0.0};
}

void FilePipeline::work(std::size_t group) noexcept {
  Channel<Chunk>& chunks = *chunk_channels_[group];
  DigestGroup& digests = groups_[group];
  WorkerReport& report = reports_[group];
  try {
    const auto stop = [this] { return should_stop(); };
    bool stopped = false;
    while (auto chunk = chunks.recv()) {
      if (!feed_pieces((*chunk)->buffer.get(), (*chunk)->length, digests, stop)) {
        stopped = true;
        break;
      }
    }
    if (stopped || should_stop()) {
      digests.clear();
      report.status = WorkerReport::Status::cancelled;
    } else {
      finish_group(digests, report);
      report.status = WorkerReport::Status::completed;
    }
  } catch (...) {
    report.status = WorkerReport::Status::abnormal;
  }
  // Closing the receiving end wakes a reader blocked on this worker's full channel.
  chunks.close_receiver();
  returns_.close_sender();
}

// Whoever drops a chunk's last reference has seen every worker finish with it: only then do its
// bytes count as processed, so progress never runs ahead of the slowest group. The buffer goes
// back for reuse when the return channel has room.
FilePipeline::Chunk FilePipeline::make_chunk(Buffer buffer, std::size_t length) {
  return Chunk(new ChunkData{std::move(buffer), length}, [this](ChunkData* data) {
    std::unique_ptr<ChunkData> owned(data);
    processed_.fetch_add(owned->length, std::memory_order_relaxed);
    try {
      returns_.try_send(owned->buffer);
    } catch (...) {
    }
  });
}

// Blocks while a worker already has its channel full: the slowest worker sets the reading pace.
// False when a worker has ended early. The reader's reference goes when this returns.
bool FilePipeline::hand_over(Chunk chunk) {
  for (auto& channel : chunk_channels_) {
    if (!channel->send(chunk)) {
      return false;
    }
  }
  return true;
}

void FilePipeline::report_progress() {
  const std::uint64_t processed = processed_.load(std::memory_order_relaxed);
  if (progress_.interval_passed() && processed > progress_.last_processed()) {
    progress_.running(read_total_, processed);
  }
}

void FilePipeline::close_chunk_channels() {
  for (auto& channel : chunk_channels_) {
    channel->close_sender();
  }
}

bool FilePipeline::should_stop() const {
  return token_.is_cancelled() || abort_.load(std::memory_order_relaxed);
}

}  // namespace tarnvell::hasher::detail
