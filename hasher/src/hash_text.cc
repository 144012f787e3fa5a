#include <sched.h>

#include <algorithm>
#include <optional>
#include <thread>

#include "engine_common.h"
#include "hasher/engine.h"
#include "mode.h"

namespace tarnvell::hasher {
namespace detail {

unsigned resolve_processors(const EngineSettings& settings) noexcept {
  return settings.processor_count != 0 ? settings.processor_count : available_processors();
}

}  // namespace detail

namespace {

using detail::WorkerReport;

TextHashOutcome hash_text_single(std::string_view text, DigestList list, const CancelToken& token) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
  for (std::size_t offset = 0; offset < text.size(); offset += UPDATE_PIECE_BYTES) {
    if (token.is_cancelled()) {
      return Cancelled{};
    }
    const std::size_t piece = std::min(UPDATE_PIECE_BYTES, text.size() - offset);
    for (auto& state : list) {
      state.update(data + offset, piece);
    }
  }
  if (token.is_cancelled()) {
    return Cancelled{};
  }
  TextCompleted completed;
  completed.hashes.reserve(list.size());
  for (auto& state : list) {
    completed.hashes.push_back(std::move(state).finish());
  }
  return completed;
}

void text_worker(std::string_view text, DigestGroup& group, const CancelToken& token,
                 WorkerReport& report) noexcept {
  try {
    const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto stop = [&] { return token.is_cancelled(); };
    if (!detail::feed_group(data, text.size(), group, stop) || token.is_cancelled()) {
      group.clear();
      report.status = WorkerReport::Status::cancelled;
      return;
    }
    detail::finish_group(group, report);
    report.status = WorkerReport::Status::completed;
  } catch (...) {
    report.status = WorkerReport::Status::abnormal;
  }
}

TextHashOutcome hash_text_parallel(std::string_view text, DigestList list, std::size_t workers,
                                   const CancelToken& token) {
  const std::size_t count = list.size();
  auto groups = assign_groups(std::move(list), workers);
  std::vector<WorkerReport> reports(groups.size());
  {
    std::vector<std::jthread> workers;
    workers.reserve(groups.size());
    // If a thread cannot be started, the jthreads already running are joined by their
    // destructors as the exception leaves this scope; they need no signal to end.
    for (std::size_t g = 0; g < groups.size(); ++g) {
      workers.emplace_back(text_worker, text, std::ref(groups[g]), std::cref(token),
                           std::ref(reports[g]));
    }
  }
  bool cancelled = token.is_cancelled();
  std::vector<std::optional<HashResult>> table(count);
  for (auto& report : reports) {
    if (report.status != WorkerReport::Status::completed) {
      cancelled = true;
      continue;
    }
    for (auto& [index, result] : report.results) {
      table[index] = std::move(result);
    }
  }
  if (cancelled) {
    return Cancelled{};
  }
  TextCompleted completed;
  completed.hashes.reserve(count);
  for (auto& place : table) {
    completed.hashes.push_back(std::move(*place));
  }
  return completed;
}

}  // namespace

unsigned available_processors() noexcept {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) {
      return static_cast<unsigned>(count);
    }
  }
  return 4;
}

TextHashOutcome hash_text(std::string_view text, const HashOptions& options,
                          const CancelToken& token, const EngineSettings& settings) {
  if (token.is_cancelled()) {
    return Cancelled{};
  }
  DigestList list = build_digest_list(options);
  if (list.empty()) {
    return TextCompleted{};
  }
  const std::size_t workers = detail::text_worker_count(
      text.size(), list.size(), total_weight(list), detail::resolve_processors(settings));
  if (workers == 0) {
    return hash_text_single(text, std::move(list), token);
  }
  return hash_text_parallel(text, std::move(list), workers, token);
}

}  // namespace tarnvell::hasher
