// The file task's pipelined mode: the task's thread reads the file into chunks and hands each chunk
// to every worker thread, each of which owns one group of the digests; emptied buffers come back
// to the reader for reuse.
//
// A pipeline runs once, on the task's thread, which is the only one that sends progress. The
// workers are std::jthreads: on every way out, an exception included, they are stopped and joined
// before the pipeline is gone.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "channel.h"
#include "engine_common.h"
#include "file_input.h"
#include "hasher/cancel_token.h"
#include "hasher/digest.h"
#include "hasher/engine.h"
#include "progress_reporter.h"

namespace tarnvell::hasher::detail {

class FilePipeline {
 public:
  // Splits `list` into `workers` (>= 1) groups by weight; nothing runs before run().
  FilePipeline(const FileInput& input, DigestList list, std::size_t workers,
               const CancelToken& token, ProgressReporter& progress);

  FilePipeline(const FilePipeline&) = delete;
  FilePipeline& operator=(const FilePipeline&) = delete;

  ~FilePipeline();

  // Start the workers, read to the end of file, drain while reporting progress, collect.
  FileHashOutcome run();

 private:
  using Buffer = std::unique_ptr<std::uint8_t[]>;

  struct ChunkData {
    Buffer buffer;
    std::size_t length;
  };

  using Chunk = std::shared_ptr<const ChunkData>;

  void start_workers();
  void read();
  void drain();
  void join_workers();
  FileHashOutcome collect();

  void work(std::size_t group) noexcept;
  Chunk make_chunk(Buffer buffer, std::size_t length);
  bool hand_over(Chunk chunk);
  void report_progress();
  void close_chunk_channels();
  bool should_stop() const;

  const FileInput& input_;
  const CancelToken& token_;
  ProgressReporter& progress_;
  std::size_t digest_count_;
  std::vector<DigestGroup> groups_;
  std::vector<WorkerReport> reports_;

  // Shared with the workers. Chunks still queued when the channels go refer to these, so they are
  // declared (and outlive) the chunk channels.
  std::atomic<bool> abort_{false};
  std::atomic<std::uint64_t> processed_{0};
  Channel<Buffer> returns_;
  std::vector<std::unique_ptr<Channel<Chunk>>> chunk_channels_;

  // The reader's own state.
  std::uint64_t read_total_ = 0;
  bool at_end_ = false;
  bool cancelled_ = false;
  std::optional<std::string> failure_;

  // Last, so the jthreads join before anything they use is destroyed.
  std::vector<std::jthread> workers_;
};

}  // namespace tarnvell::hasher::detail
