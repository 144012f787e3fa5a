/*
 * Runs a comparison of two paths under a cancel registry and turns the comparison callbacks into
 * JSON messages. plan_comparison chooses the mode: two files go to compare_files and are answered
 * by files_compared_answer, while folders and lists go to compare_folders or compare_with_list and
 * are answered by folders_compared_answer. Listings and rows go out on the result channel and
 * progress goes out on the progress channel. The callbacks capture the channels by reference,
 * which works because compare_paths does not return until run_registered has finished the run.
 */
#include "core/commands/compare_commands.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/checksums/compare.h"
#include "core/commands/compare_json.h"
#include "core/commands/files_json.h"

namespace tarnvell::core {
namespace {

// A page that went away makes a send fail; the comparison carries on regardless.
void send(const std::shared_ptr<shell::Channel>& channel, std::string message) {
  if (channel) {
    channel->send(std::move(message));
  }
}

}  // namespace

Result<std::string> compare_paths(CancelRegistry& registry, const std::string& left,
                                  const std::string& right, hasher::HashAlgorithm algorithm,
                                  FolderDigests digests, std::uint64_t calc_id,
                                  std::shared_ptr<shell::Channel> progress,
                                  std::shared_ptr<shell::Channel> results,
                                  const hasher::EngineSettings& engine,
                                  const StillWanted& still_wanted) {
  // This one callback is passed directly to the file comparison and also through
  // callbacks.on_progress.
  const hasher::FilesProgressCallback on_progress = [&progress](const hasher::FilesProgress& p) {
    send(progress, files_progress_json(p));
  };
  CompareCallbacks callbacks;
  callbacks.on_listed = [&results](const CompareListing& listing, std::size_t offset,
                                   std::size_t count) {
    // One message at least, so the page learns the sides of an empty comparison.
    std::size_t sent = 0;
    // Splits the slice into batches of at most LISTED_BATCH entries. Example: a count of
    // 2×LISTED_BATCH+1 sends three messages, the last holding one entry, and a count of 0 still
    // sends one message with no entries.
    do {
      const std::size_t batch = std::min(count - sent, LISTED_BATCH);
      send(results, compare_listed_json(listing, offset + sent, batch));
      sent += batch;
    } while (sent < count);
  };
  callbacks.on_rows = [&results](std::vector<ComparedRow>&& rows) {
    send(results, compared_rows_json(rows));
  };
  callbacks.on_progress = on_progress;
  return run_registered(
      registry, calc_id, still_wanted,
      [&](const hasher::CancelToken& token) -> Result<std::string> {
        // A plan that fails is answered before any message has been sent.
        auto plan = plan_comparison(left, right);
        if (!plan) {
          return fail(plan.error());
        }
        switch (plan->mode) {
          case CompareMode::files:
            return files_compared_answer(
                left, right, compare_files(left, right, algorithm, token, on_progress, engine));
          case CompareMode::folders:
            return folders_compared_answer(compare_folders(plan->left, plan->right, algorithm,
                                                           digests, token, callbacks, engine));
          case CompareMode::list: {
            // Only list mode can fail after planning; the other two modes always produce a result
            // to answer.
            auto compared = compare_with_list(plan->left, plan->right, token, callbacks, engine);
            if (!compared) {
              return fail(compared.error());
            }
            return folders_compared_answer(*compared);
          }
        }
        // Reached only when the mode is not one of the three enum values.
        return fail("Unknown comparison");
      });
}

}  // namespace tarnvell::core
