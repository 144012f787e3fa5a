// The file task's tree mode, for BLAKE3 selected alone. BLAKE3 hashes its input as a tree whose
// subtrees can be hashed apart and joined afterwards, so every thread (the task's own and the
// helpers) in turn claims the next stretch of the file and hashes it as one subtree; the subtrees'
// top nodes are joined in file order. No buffer changes hands, so the work grows with the
// processors.
//
// The file is mapped a window at a time and hashed where it lies, which spares the copy a read
// makes: at BLAKE3's speed on several cores, that copy was a tenth of the time. Its last stretch
// is always read, and so is all of a file that cannot be mapped.
//
// A run happens once, on the task's thread, which alone sends progress. The helpers are
// std::jthreads, joined before the run is gone on every way out.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <latch>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "blake3_tree.h"
#include "file_input.h"
#include "hasher/cancel_token.h"
#include "hasher/engine.h"
#include "mapped_region.h"
#include "progress_reporter.h"

namespace tarnvell::hasher::detail {

// What a thread claims and hashes at a time. When it is read, small enough that the bytes the read
// wrote are still in the core's own cache when they are hashed: larger stretches measured up to a
// fifth more processor time, smaller ones no less.
inline constexpr std::size_t TREE_STRETCH_BYTES = 262'144;

// Stretches mapped at once. Mapping costs a system call and unmapping another, so a window spans
// many stretches; it is unmapped once the last of them is hashed, which bounds what the run holds
// mapped to a few windows however large the file.
inline constexpr std::size_t TREE_WINDOW_STRETCHES = 64;

class Blake3TreeRun {
 public:
  // `stretch_bytes` is a power-of-two number of BLAKE3 chunks. Tests shrink it to reach many
  // subtree boundaries with small files.
  Blake3TreeRun(const FileInput& input, std::size_t helpers, const CancelToken& token,
                ProgressReporter& progress, std::size_t stretch_bytes = TREE_STRETCH_BYTES);

  Blake3TreeRun(const Blake3TreeRun&) = delete;
  Blake3TreeRun& operator=(const Blake3TreeRun&) = delete;

  ~Blake3TreeRun();

  // Starts the helpers, reads and hashes alongside them to the end of the file, waits for them
  // while reporting progress, and answers with the BLAKE3 digest.
  FileHashOutcome run();

 private:
  struct Stretch {
    std::uint64_t index;  // its position in the file, in stretches
    std::size_t length;   // a whole stretch unless it is the file's last
    // Where the bytes are: in `window` when mapped, else in the claiming thread's buffer.
    const std::uint8_t* data;
    std::shared_ptr<const MappedRegion> window;
  };

  void work(bool on_task_thread) noexcept;
  std::optional<Stretch> claim(std::uint8_t* buffer);
  std::optional<Stretch> claim_mapped(std::uint64_t index);
  std::optional<Stretch> claim_read(std::uint64_t index, std::uint8_t* buffer);
  std::optional<blake3_tree::Node> hash(const Stretch& stretch, bool on_task_thread);
  std::optional<blake3_tree::Node> hash_stretch(const Stretch& stretch, bool on_task_thread);
  void fail(std::string text);
  void deliver(const Stretch& stretch, const blake3_tree::Node& top);
  void wait_for_helpers();
  void report_progress();
  void halt();
  bool should_stop() const;
  FileHashOutcome collect();

  // Stretches hashed ahead of the first one still being hashed wait here for their turn to be
  // joined; a thread that would run further ahead waits instead, which bounds memory.
  static constexpr std::size_t JOIN_WINDOW = 64;

  const FileInput& input_;
  const CancelToken& token_;
  ProgressReporter& progress_;
  const std::size_t stretch_bytes_;
  const std::size_t helper_count_;

  // Set when any thread stops early (a read failure, a cancel, an exception): every thread stops
  // before its next piece.
  std::atomic<bool> abort_{false};
  std::atomic<bool> abnormal_{false};
  std::atomic<std::uint64_t> read_total_{0};
  std::atomic<std::uint64_t> processed_{0};
  std::latch start_{1};

  // Claiming: one thread at a time, so the file is taken in order whoever takes it.
  std::mutex read_mutex_;
  std::uint64_t claimed_ = 0;  // stretches claimed so far
  // Stretches before this offset are mapped rather than read; it ends before the file's last
  // byte, so that the end is read and reading sees whether the file shrank or grew.
  std::uint64_t mapped_end_ = 0;
  std::shared_ptr<const MappedRegion> window_;  // the window being claimed from
  bool at_end_ = false;
  std::optional<std::string> failure_;

  // Joining, in file order.
  std::mutex join_mutex_;
  std::condition_variable joined_;  // a stretch was joined, a helper ended, or a thread stopped
  std::array<std::optional<blake3_tree::Node>, JOIN_WINDOW> waiting_;
  std::uint64_t joined_count_ = 0;
  blake3_tree::SubtreeJoin join_;
  std::size_t helpers_running_ = 0;

  // Last, so the jthreads join before anything they use is destroyed.
  std::vector<std::jthread> helpers_;
};

}  // namespace tarnvell::hasher::detail
