// Pieces shared by the text and file tasks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "hasher/catalogue.h"
#include "hasher/digest.h"
#include "hasher/engine.h"

namespace tarnvell::hasher::detail {

// What one worker thread hands back to the task that joins it.
struct WorkerReport {
  enum class Status { completed, cancelled, abnormal };
  Status status = Status::abnormal;
  std::vector<std::pair<std::size_t, HashResult>> results;
};

// Feeds `data` to every digest of the group in pieces of at most UPDATE_PIECE_BYTES, looking at
// `stop` before each piece. False when it stopped early.
template <class StopFn>
bool feed_group(const std::uint8_t* data, std::size_t size, DigestGroup& group, StopFn&& stop) {
  for (std::size_t offset = 0; offset < size; offset += UPDATE_PIECE_BYTES) {
    if (stop()) {
      return false;
    }
    const std::size_t piece = std::min(UPDATE_PIECE_BYTES, size - offset);
    for (auto& digest : group) {
      digest.state.update(data + offset, piece);
    }
  }
  return true;
}

inline void finish_group(DigestGroup& group, WorkerReport& report) {
  report.results.reserve(group.size());
  for (auto& digest : group) {
    report.results.emplace_back(digest.index, std::move(digest.state).finish());
  }
  group.clear();
}

unsigned resolve_processors(const EngineSettings& settings) noexcept;

}  // namespace tarnvell::hasher::detail
