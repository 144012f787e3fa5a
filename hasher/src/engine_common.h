// Pieces shared by the text and file tasks: the piece loop every thread runs, and what worker
// threads hand back to the task that joins them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hasher/catalogue.h"
#include "hasher/digest.h"
#include "hasher/engine.h"

namespace tarnvell::hasher::detail {

inline DigestState& state_of(DigestState& state) { return state; }

inline DigestState& state_of(IndexedDigest& digest) { return digest.state; }

// Feeds `data` to every digest (a DigestList or a DigestGroup) in pieces of at most
// UPDATE_PIECE_BYTES, looking at `stop` before each piece so that a cancel lands within one piece
// per digest. False when it stopped early.
template <class Digests, class StopFn>
bool feed_pieces(const std::uint8_t* data, std::size_t size, Digests& digests, StopFn&& stop) {
  for (std::size_t offset = 0; offset < size; offset += UPDATE_PIECE_BYTES) {
    if (stop()) {
      return false;
    }
    const std::size_t piece = std::min(UPDATE_PIECE_BYTES, size - offset);
    for (auto& digest : digests) {
      state_of(digest).update(data + offset, piece);
    }
  }
  return true;
}

// Finishes every digest of the list in list order, which is result order.
inline std::vector<HashResult> finish_in_order(DigestList& list) {
  std::vector<HashResult> results;
  results.reserve(list.size());
  for (auto& state : list) {
    results.push_back(std::move(state).finish());
  }
  return results;
}

// What one worker thread hands back to the task that joins it.
struct WorkerReport {
  enum class Status { completed, cancelled, abnormal };
  Status status = Status::abnormal;
  std::vector<std::pair<std::size_t, HashResult>> results;
};

inline void finish_group(DigestGroup& group, WorkerReport& report) {
  report.results.reserve(group.size());
  for (auto& digest : group) {
    report.results.emplace_back(digest.index, std::move(digest.state).finish());
  }
  group.clear();
}

// The reports of every worker of one run, read together.
struct GatheredReports {
  bool cancelled = false;          // some worker stopped early
  bool abnormal = false;           // some worker ended by an exception
  std::vector<HashResult> hashes;  // in result order; complete only when neither flag is set
};

// Places each result at its index in a table of `count` places.
inline GatheredReports gather_reports(std::vector<WorkerReport>& reports, std::size_t count) {
  GatheredReports gathered;
  std::vector<std::optional<HashResult>> table(count);
  for (auto& report : reports) {
    switch (report.status) {
      case WorkerReport::Status::abnormal:
        gathered.abnormal = true;
        break;
      case WorkerReport::Status::cancelled:
        gathered.cancelled = true;
        break;
      case WorkerReport::Status::completed:
        for (auto& [index, result] : report.results) {
          table[index] = std::move(result);
        }
        break;
    }
  }
  if (gathered.cancelled || gathered.abnormal) {
    return gathered;
  }
  gathered.hashes.reserve(count);
  for (auto& place : table) {
    gathered.hashes.push_back(std::move(*place));
  }
  return gathered;
}

unsigned resolve_processors(const EngineSettings& settings) noexcept;

// A digest its library refused: the task cannot run at all, and says so the way a task that
// broke down does.
inline Failed digest_refused(const std::string& cause) {
  return Failed{"Hash task failed: " + cause};
}

}  // namespace tarnvell::hasher::detail
