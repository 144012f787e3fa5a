/*
 * Runs single-file and text hashes under the cancel registry and turns the hasher's outcome into
 * the command's answer. answer_of visits the outcome variant: a completed result goes through
 * file_answer or text_answer, a cancellation through cancelled_answer, and a failure becomes the
 * command's error text. File progress is sent only when a channel was given. cancel_hash forwards
 * to the registry and answers JSON null.
 */
#include "core/commands/hash_commands.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <type_traits>
#include <utility>
#include <variant>

#include "hasher/json.h"

namespace tarnvell::core {
namespace {

using nlohmann::ordered_json;

// Joins several lambdas into one visitor whose call operators overload each other, for std::visit.
template <class... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};

// clang 14 (the fuzz build) cannot deduce an aggregate's template arguments by itself.
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

// A task's outcome as the command's answer: its completed answer, the cancelled one, or its
// failure's text as the command's error.
template <class Outcome, class Completed>
Result<std::string> answer_of(const Outcome& outcome,
                              std::string (*answer_completed)(const Completed&)) {
  // std::visit needs a handler for every alternative of Outcome, so these three must cover it.
  // Completed is deduced from the answer function that is passed in.
  return std::visit(
      Overloaded{
          [&](const Completed& done) -> Result<std::string> { return answer_completed(done); },
          [](const hasher::Cancelled&) -> Result<std::string> { return cancelled_answer(); },
          [](const hasher::Failed& failed) -> Result<std::string> { return fail(failed.message); },
      },
      outcome);
}

}  // namespace

std::string file_answer(const hasher::FileCompleted& done) {
  // ordered_json keeps keys in insertion order, so "status" comes first in the dumped answer.
  ordered_json answer;
  answer["status"] = "completed";
  answer["hashes"] = hasher::to_json(done.hashes);
  answer["totalBytes"] = done.total_bytes;
  // A NaN or infinite elapsed time is written explicitly as null; a finite one is written as a
  // number.
  answer["elapsedMs"] = std::isfinite(done.elapsed_ms) ? ordered_json(done.elapsed_ms) : nullptr;
  return answer.dump();
}

std::string text_answer(const hasher::TextCompleted& done) {
  ordered_json answer;
  answer["status"] = "completed";
  answer["hashes"] = hasher::to_json(done.hashes);
  return answer.dump();
}

Result<std::string> calculate_file_hash(CancelRegistry& registry, const std::string& file_path,
                                        const hasher::HashOptions& options, std::uint64_t calc_id,
                                        std::shared_ptr<shell::Channel> progress,
                                        const hasher::EngineSettings& engine,
                                        const StillWanted& still_wanted) {
  hasher::ProgressCallback on_progress;
  // With no channel the callback stays empty.
  if (progress) {
    // The shared_ptr is captured by value, so the channel lives as long as the callback does.
    on_progress = [progress](const hasher::HashProgress& message) {
      // A page that went away makes the send fail; the calculation carries on regardless.
      progress->send(hasher::progress_json(message));
    };
  }
  return run_registered(registry, calc_id, still_wanted,
                        [&](const hasher::CancelToken& token) -> Result<std::string> {
                          return answer_of(
                              hasher::hash_file(file_path, options, token, on_progress, engine),
                              file_answer);
                        });
}

Result<std::string> calculate_text_hash(CancelRegistry& registry, std::string_view text,
                                        const hasher::HashOptions& options, std::uint64_t calc_id,
                                        const hasher::EngineSettings& engine,
                                        const StillWanted& still_wanted) {
  return run_registered(registry, calc_id, still_wanted,
                        [&](const hasher::CancelToken& token) -> Result<std::string> {
                          return answer_of(hasher::hash_text(text, options, token, engine),
                                           text_answer);
                        });
}

// Whatever nullopt selects is up to the registry; its failure text becomes the command's error
// unchanged.
Result<std::string> cancel_hash(CancelRegistry& registry, std::optional<std::uint64_t> calc_id) {
  auto cancelled = registry.cancel(calc_id);
  if (!cancelled) {
    return fail(cancelled.error());
  }
  // A successful cancel answers the JSON literal null.
  return std::string("null");
}

}  // namespace tarnvell::core
