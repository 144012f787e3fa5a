// How many threads a task uses, by input size, digest count, total weight and processors.
//
// A second thread pays only once the hashing it takes off the task's thread outweighs starting it
// and handing it the input; the measured single-core speeds behind the sizes below are in
// docs/performance.md. Every threshold is "larger than", so each mode starts at a whole MiB.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "hasher/catalogue.h"

namespace tarnvell::hasher::detail {

inline constexpr std::uint64_t MIB = 1'048'576;

// Weight 2 or less is two of the cheapest algorithms (1.1 to 28 GB/s): a thread saves them least.
inline constexpr std::uint64_t LIGHT_SELECTION_THRESHOLD = 16 * MIB - 1;
// Heavier selections hash at 0.2 to 1.7 GB/s each: from 4 MiB a second core saves milliseconds.
inline constexpr std::uint64_t HEAVY_SELECTION_THRESHOLD = 4 * MIB - 1;
// A lone algorithm gains by overlapping reads with hashing once a file spans four 2 MiB chunks.
inline constexpr std::uint64_t LONE_ALGORITHM_FILE_THRESHOLD = 8 * MIB - 1;

// Worker threads of hash_text: 0 means the task's own thread does the work. A text is already in
// memory, so a lone algorithm has no reading to overlap and stays on the task's thread.
inline std::size_t text_worker_count(std::uint64_t size, std::size_t digests, unsigned weight,
                                     unsigned processors) {
  const std::uint64_t threshold =
      weight <= 2 ? LIGHT_SELECTION_THRESHOLD : HEAVY_SELECTION_THRESHOLD;
  if (digests <= 1 || processors < 2 || size <= threshold) {
    return 0;
  }
  return std::min<std::size_t>(processors, digests);
}

// Worker threads of hash_file's pipelined mode: 0 means the single-thread mode.
inline std::size_t file_worker_count(std::uint64_t size, std::size_t digests, unsigned weight,
                                     unsigned processors) {
  if (processors < 2 || digests == 0) {
    return 0;
  }
  const std::uint64_t threshold = digests == 1 ? LONE_ALGORITHM_FILE_THRESHOLD
                                  : weight > 2 ? HEAVY_SELECTION_THRESHOLD
                                               : LIGHT_SELECTION_THRESHOLD;
  if (size <= threshold) {
    return 0;
  }
  return std::max<std::size_t>(1, std::min<std::size_t>(processors, digests));
}

// Where an algorithm selected alone runs once its file is large enough for more than one thread.
// Each catalogue row names its own, by the measured speeds in docs/performance.md.
enum class LoneRun {
  // Slower than reading: a reader and a worker thread overlap the two.
  pipelined,
  // Faster than reading: handing chunks to another thread costs more than the hashing it moves,
  // so the task's thread reads and hashes as for a small file.
  task_thread,
  // BLAKE3's tree: every processor reads and hashes subtrees of its own.
  blake3_tree,
};

LoneRun lone_run(HashAlgorithm algorithm) noexcept;

// How hash_file runs once its checks have passed. A new mode is one more value here, its rule in
// plan_file and its case in hash_file.
enum class FileMode {
  single_thread,  // the task's thread reads and hashes
  pipelined,      // the task's thread reads; `workers` threads hash, one digest group each
  blake3_tree,    // the task's thread and `workers` more read and hash subtrees of BLAKE3 alone
};

struct FilePlan {
  FileMode mode;
  std::size_t workers;  // threads started besides the task's own

  bool operator==(const FilePlan&) const = default;
};

// `lone` is where the selection's algorithm runs when it is the only one (`digests` is 1).
inline FilePlan plan_file(std::uint64_t size, std::size_t digests, unsigned weight,
                          unsigned processors, LoneRun lone) {
  const std::size_t workers = file_worker_count(size, digests, weight, processors);
  if (workers == 0) {
    return {FileMode::single_thread, 0};
  }
  if (digests == 1) {
    switch (lone) {
      case LoneRun::task_thread:
        return {FileMode::single_thread, 0};
      case LoneRun::blake3_tree:
        return {FileMode::blake3_tree, processors - 1};
      case LoneRun::pipelined:
        break;
    }
  }
  return {FileMode::pipelined, workers};
}

// The plan of a file hashed with `options`, from the catalogue's rows: the many-files task plans
// each file by its own selection before its digests exist.
inline FilePlan plan_file(std::uint64_t size, const HashOptions& options, unsigned processors) {
  std::size_t digests = 0;
  unsigned weight = 0;
  HashAlgorithm last = HashAlgorithm::sha256;
  for (const AlgorithmInfo& info : catalogue()) {
    if (options.is_selected(info.algorithm)) {
      ++digests;
      weight += info.weight;
      last = info.algorithm;
    }
  }
  return plan_file(size, digests, weight, processors,
                   digests == 1 ? lone_run(last) : LoneRun::pipelined);
}

}  // namespace tarnvell::hasher::detail
