// How many threads a task uses, by input size, digest count, total weight and processors.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace tarnvell::hasher::detail {

// Worker threads of hash_text: 0 means the task's own thread does the work.
inline std::size_t text_worker_count(std::uint64_t size, std::size_t digests, unsigned weight,
                                     unsigned processors) {
  const std::uint64_t threshold = weight <= 2 ? 16'777'215 : 4'194'303;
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
  const std::uint64_t threshold = digests == 1 ? 8'388'607 : weight > 2 ? 4'194'303 : 16'777'215;
  if (size <= threshold) {
    return 0;
  }
  return std::max<std::size_t>(1, std::min<std::size_t>(processors, digests));
}

}  // namespace tarnvell::hasher::detail
