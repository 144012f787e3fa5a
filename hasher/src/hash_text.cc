/*
 * Hashes an in-memory text with every digest the options select, either on the calling thread or
 * spread over worker threads. hash_text checks the cancel token, builds the digest list, then asks
 * text_worker_count for a worker count from the text size, the list's size and weight, and the
 * processor count; zero picks the single-thread path. In the parallel path each worker feeds the
 * whole text to its own group of digests and writes only its own report, and the reports are
 * gathered once every thread has been joined. A cancel seen before the end, or an abnormal worker,
 * yields Cancelled.
 */
#include <sched.h>

#include <cstdint>
#include <string_view>
#include <thread>
#include <vector>

#include "engine_common.h"
#include "hasher/engine.h"
#include "mode.h"

namespace tarnvell::hasher {
namespace detail {

unsigned resolve_processors(const EngineSettings& settings) noexcept {
  // A processor_count of zero in the settings means the count from the thread's CPU affinity is
  // used.
  return settings.processor_count != 0 ? settings.processor_count : available_processors();
}

}  // namespace detail

namespace {

using detail::WorkerReport;

const std::uint8_t* bytes_of(std::string_view text) {
  return reinterpret_cast<const std::uint8_t*>(text.data());
}

TextHashOutcome hash_text_single(std::string_view text, DigestList list, const CancelToken& token) {
  const auto stop = [&] { return token.is_cancelled(); };
  // A false return from feed_pieces means it stopped early; the token is checked again so a cancel
  // arriving after the last piece still yields Cancelled rather than a result.
  if (!detail::feed_pieces(bytes_of(text), text.size(), list, stop) || token.is_cancelled()) {
    return Cancelled{};
  }
  return TextCompleted{detail::finish_in_order(list)};
}

void text_worker(std::string_view text, DigestGroup& group, const CancelToken& token,
                 WorkerReport& report) noexcept {
  // The function is noexcept and runs on a jthread, where an escaping exception would terminate
  // the process, so every exception becomes the abnormal status instead.
  try {
    const auto stop = [&] { return token.is_cancelled(); };
    if (!detail::feed_pieces(bytes_of(text), text.size(), group, stop) || token.is_cancelled()) {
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
  // One report per group, at the same index, so thread g writes only reports[g] and no locking is
  // needed.
  std::vector<WorkerReport> reports(groups.size());
  {
    std::vector<std::jthread> threads;
    threads.reserve(groups.size());
    // If a thread cannot be started, the jthreads already running are joined by their
    // destructors as the exception leaves this scope; they need no signal to end.
    for (std::size_t g = 0; g < groups.size(); ++g) {
      // The text goes by value as a view; the group, token and report go through std::ref and
      // std::cref because the thread would otherwise copy them.
      threads.emplace_back(text_worker, text, std::ref(groups[g]), std::cref(token),
                           std::ref(reports[g]));
    }
  }
  // A worker that ended abnormally cancels the text task: it has no failure to report.
  auto gathered = detail::gather_reports(reports, count);
  if (gathered.cancelled || gathered.abnormal || token.is_cancelled()) {
    return Cancelled{};
  }
  return TextCompleted{std::move(gathered.hashes)};
}

}  // namespace

unsigned available_processors() noexcept {
  cpu_set_t set;
  CPU_ZERO(&set);
  // A pid of zero asks for the calling thread's allowed CPU set, so a process pinned to fewer CPUs
  // gets that smaller count.
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) {
      return static_cast<unsigned>(count);
    }
  }
  // Falls back to a fixed count when the affinity query fails or reports no CPUs.
  return 4;
}

TextHashOutcome hash_text(std::string_view text, const HashOptions& options,
                          const CancelToken& token, const EngineSettings& settings) {
  if (token.is_cancelled()) {
    return Cancelled{};
  }
  auto built = build_digest_list(options);
  if (!built) {
    return detail::digest_refused(built.error());
  }
  DigestList list = std::move(*built);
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
