#include "file_blake3_tree.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <memory>

#include "bus_error_guard.h"
#include "digest_impl.h"

namespace tarnvell::hasher::detail {
namespace {

// A 64 KiB piece is itself a subtree of whole chunks, so a stretch is hashed piece by piece with a
// look at the token before each.
static_assert(UPDATE_PIECE_BYTES % blake3_tree::CHUNK_BYTES == 0 &&
              std::has_single_bit(UPDATE_PIECE_BYTES / blake3_tree::CHUNK_BYTES));

}  // namespace

Blake3TreeRun::Blake3TreeRun(const FileInput& input, std::size_t helpers, const CancelToken& token,
                             ProgressReporter& progress, std::size_t stretch_bytes)
    : input_(input),
      token_(token),
      progress_(progress),
      stretch_bytes_(stretch_bytes),
      helper_count_(helpers),
      mapped_end_(input.size() == 0 ? 0 : (input.size() - 1) / stretch_bytes * stretch_bytes) {
  assert(stretch_bytes_ % blake3_tree::CHUNK_BYTES == 0 &&
         std::has_single_bit(stretch_bytes_ / blake3_tree::CHUNK_BYTES));
}

// Helpers still run here only when starting one threw: the flag ends them before any reading.
Blake3TreeRun::~Blake3TreeRun() { halt(); }

FileHashOutcome Blake3TreeRun::run() {
  progress_.restart_clock();
  helpers_running_ = helper_count_;
  helpers_.reserve(helper_count_);
  try {
    for (std::size_t i = 0; i < helper_count_; ++i) {
      helpers_.emplace_back(&Blake3TreeRun::work, this, false);
    }
  } catch (...) {
    halt();
    start_.count_down();
    throw;
  }
  // Nobody reads before every helper exists, so a run always has the same threads from its start.
  start_.count_down();
  work(true);
  if (!should_stop()) {
    wait_for_helpers();
  }
  for (auto& helper : helpers_) {
    helper.join();
  }
  return collect();
}

void Blake3TreeRun::work(bool on_task_thread) noexcept {
  try {
    if (!on_task_thread) {
      start_.wait();
    }
    const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(stretch_bytes_);
    while (const auto stretch = claim(buffer.get())) {
      const auto top = hash(*stretch, on_task_thread);
      if (!top) {
        // Whoever waits for this stretch to be joined must hear that it never will be.
        halt();
        break;
      }
      deliver(*stretch, *top);
      if (on_task_thread) {
        report_progress();
      }
    }
  } catch (...) {
    abnormal_.store(true);
    halt();
  }
  if (!on_task_thread) {
    {
      std::lock_guard lock(join_mutex_);
      --helpers_running_;
    }
    joined_.notify_all();
  }
}

std::optional<Blake3TreeRun::Stretch> Blake3TreeRun::claim(std::uint8_t* buffer) {
  std::lock_guard read_lock(read_mutex_);
  if (at_end_ || should_stop()) {
    return std::nullopt;
  }
  const std::uint64_t index = claimed_;
  {
    std::unique_lock join_lock(join_mutex_);
    joined_.wait(join_lock, [&] { return index < joined_count_ + JOIN_WINDOW || should_stop(); });
  }
  if (should_stop()) {
    return std::nullopt;
  }
  if (index * stretch_bytes_ < mapped_end_) {
    if (auto stretch = claim_mapped(index)) {
      return stretch;
    }
    // This part of the file cannot be mapped: it is read from here on.
    mapped_end_ = index * stretch_bytes_;
  }
  return claim_read(index, buffer);
}

std::optional<Blake3TreeRun::Stretch> Blake3TreeRun::claim_mapped(std::uint64_t index) {
  const std::uint64_t offset = index * stretch_bytes_;
  if (!window_ || offset >= window_->end()) {
    // Let go of the last window first: it is unmapped as soon as its stretches are hashed.
    window_.reset();
    const std::uint64_t length =
        std::min<std::uint64_t>(TREE_WINDOW_STRETCHES * stretch_bytes_, mapped_end_ - offset);
    window_ = input_.map(offset, static_cast<std::size_t>(length));
    if (!window_) {
      return std::nullopt;
    }
  }
  ++claimed_;
  read_total_.fetch_add(stretch_bytes_, std::memory_order_relaxed);
  return Stretch{index, stretch_bytes_, window_->at(offset), window_};
}

std::optional<Blake3TreeRun::Stretch> Blake3TreeRun::claim_read(std::uint64_t index,
                                                                std::uint8_t* buffer) {
  const std::uint64_t offset = index * stretch_bytes_;
  if (input_.position() != offset) {
    if (const int error = input_.seek(offset); error != 0) {
      fail(read_failure(error));
      return std::nullopt;
    }
  }
  const ReadOutcome outcome = input_.fill(buffer, stretch_bytes_);
  if (outcome.error != 0) {
    fail(read_failure(outcome.error));
    return std::nullopt;
  }
  // A short fill is the end of the file. A stretch that is not whole must end the tree, so no
  // stretch may follow it, even when the file grows meanwhile.
  if (outcome.bytes < stretch_bytes_) {
    at_end_ = true;
  }
  if (outcome.bytes == 0) {
    return std::nullopt;
  }
  ++claimed_;
  read_total_.store(saturating_add(read_total_.load(std::memory_order_relaxed), outcome.bytes),
                    std::memory_order_relaxed);
  return Stretch{index, outcome.bytes, buffer, nullptr};
}

// Called with the read lock held; the first failure is the one told.
void Blake3TreeRun::fail(std::string text) {
  if (!failure_) {
    failure_ = std::move(text);
  }
  halt();
}

std::optional<blake3_tree::Node> Blake3TreeRun::hash(const Stretch& stretch, bool on_task_thread) {
  if (!stretch.window) {
    return hash_stretch(stretch, on_task_thread);
  }
  std::optional<blake3_tree::Node> top;
  auto hash_mapped = [&] { top = hash_stretch(stretch, on_task_thread); };
  if (!run_reading_mapping(stretch.data, stretch.length, hash_mapped)) {
    // Stop everyone before taking the read lock: its holder may be waiting for this very stretch
    // to be joined.
    halt();
    std::string text = read_failure(input_.mapping_failure());
    std::lock_guard read_lock(read_mutex_);
    fail(std::move(text));
    return std::nullopt;
  }
  return top;
}

std::optional<blake3_tree::Node> Blake3TreeRun::hash_stretch(const Stretch& stretch,
                                                             bool on_task_thread) {
  const std::uint8_t* data = stretch.data;
  blake3_tree::SubtreeJoin pieces;
  const std::uint64_t first_chunk = stretch.index * (stretch_bytes_ / blake3_tree::CHUNK_BYTES);
  for (std::size_t offset = 0; offset < stretch.length; offset += UPDATE_PIECE_BYTES) {
    if (should_stop()) {
      return std::nullopt;
    }
    const std::size_t piece = std::min(UPDATE_PIECE_BYTES, stretch.length - offset);
    pieces.push(blake3_tree::subtree_node(data + offset, piece,
                                          first_chunk + offset / blake3_tree::CHUNK_BYTES));
    if (on_task_thread) {
      report_progress();
    }
  }
  return pieces.top();
}

// Only a hashed stretch counts as processed, and the stretches are joined in file order whatever
// order they are hashed in.
void Blake3TreeRun::deliver(const Stretch& stretch, const blake3_tree::Node& top) {
  {
    std::lock_guard lock(join_mutex_);
    waiting_[stretch.index % JOIN_WINDOW] = top;
    for (auto* next = &waiting_[joined_count_ % JOIN_WINDOW]; next->has_value();
         next = &waiting_[joined_count_ % JOIN_WINDOW]) {
      join_.push(**next);
      next->reset();
      ++joined_count_;
    }
  }
  processed_.fetch_add(stretch.length, std::memory_order_relaxed);
  joined_.notify_all();
}

// The task's thread has read to the end and hashed its last stretch; the helpers may still be
// hashing theirs.
void Blake3TreeRun::wait_for_helpers() {
  std::unique_lock lock(join_mutex_);
  while (helpers_running_ > 0) {
    joined_.wait_for(lock, PROGRESS_INTERVAL);
    lock.unlock();
    report_progress();
    lock.lock();
    if (token_.is_cancelled()) {
      return;
    }
  }
}

void Blake3TreeRun::report_progress() {
  const std::uint64_t processed = processed_.load(std::memory_order_relaxed);
  if (progress_.interval_passed() && processed > progress_.last_processed()) {
    progress_.running(read_total_.load(std::memory_order_relaxed), processed);
  }
}

// Stops every thread before its next piece and wakes those that wait for the join. Taking the lock
// orders the flag before any waiter's next look at it, so no wake-up is lost.
void Blake3TreeRun::halt() {
  abort_.store(true);
  { std::lock_guard lock(join_mutex_); }
  joined_.notify_all();
}

bool Blake3TreeRun::should_stop() const { return token_.is_cancelled() || abort_.load(); }

FileHashOutcome Blake3TreeRun::collect() {
  if (abnormal_.load()) {
    return Failed{"Hash worker thread panicked"};
  }
  if (failure_) {
    return Failed{std::move(*failure_)};
  }
  if (should_stop()) {
    return Cancelled{};
  }
  assert(joined_count_ == claimed_);
  // No stretch at all: the file was empty by the time it was read.
  const blake3_tree::Node top =
      join_.empty() ? blake3_tree::subtree_node(nullptr, 0, 0) : join_.top();
  const blake3_tree::ChainingValue digest = top.root_hash();
  const std::uint64_t read_total = read_total_.load();
  progress_.final(read_total);
  return FileCompleted{{digest_result(HashAlgorithm::blake3, digest.data())}, read_total, 0.0};
}

}  // namespace tarnvell::hasher::detail
