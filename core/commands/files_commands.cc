/*
 * Runs the many-files hash under the cancel registry. The callbacks handed to walk_and_hash_files
 * turn the listing, finished rows and progress into messages on the results and progress channels.
 * The final listing and summary become the answer. The callbacks capture locals by reference, so
 * they must not be used after this call returns. Skipped and walk-time failed counts come from the
 * listing's states once the walk is over.
 */
#include "core/commands/files_commands.h"

#include <algorithm>
#include <utility>
#include <variant>
#include <vector>

#include "core/commands/files_json.h"
#include "core/runtime/release_on_exit.h"
#include "hasher/hash_files.h"

namespace tarnvell::core {
namespace {

// A page that went away makes a send fail; the calculation carries on regardless.
void send(const std::shared_ptr<shell::Channel>& channel, std::string message) {
  // A null channel is allowed and simply skips the send.
  if (channel) {
    channel->send(std::move(message));
  }
}

FilesCounts count_listing(const hasher::FileListing& listing) {
  FilesCounts counts;
  counts.listed = listing.files.size();
  for (const hasher::ListedFile& file : listing.files) {
    // Only states set at listing time are counted here; files that fail while hashing are counted
    // in the summary, and files_answer adds the two.
    counts.skipped += file.state == hasher::ListedState::skipped ? 1 : 0;
    counts.failed += file.state == hasher::ListedState::failed ? 1 : 0;
  }
  return counts;
}

}  // namespace

Result<std::string> calculate_files_hash(CancelRegistry& registry,
                                         std::span<const std::string> paths,
                                         const hasher::HashOptions& options, std::uint64_t calc_id,
                                         std::shared_ptr<shell::Channel> progress,
                                         std::shared_ptr<shell::Channel> results,
                                         const hasher::EngineSettings& engine,
                                         const StillWanted& still_wanted) {
  // Computed once and reused by every "listed" batch, so each message names the same algorithms.
  const std::vector<std::string_view> algorithms = hasher::selected_names(options);
  hasher::FilesCallbacks callbacks;
  callbacks.on_listed = [&](const hasher::FileListing& listing, std::size_t offset,
                            std::size_t count) {
    // One message at least, so the page learns the root and the algorithms of an empty list.
    std::size_t sent = 0;
    // For count 25,000 and offset 0 this sends offsets 0, 10,000 and 20,000 with batches of
    // 10,000, 10,000 and 5,000. With count 0, one message with an empty batch still goes out.
    do {
      const std::size_t batch = std::min(count - sent, LISTED_BATCH);
      send(results, listed_json(listing, algorithms, offset + sent, batch));
      sent += batch;
    } while (sent < count);
  };
  callbacks.on_rows = [&results](std::vector<hasher::FileRow>&& rows) {
    send(results, rows_json(rows));
  };
  callbacks.on_progress = [&progress](const hasher::FilesProgress& message) {
    send(progress, files_progress_json(message));
  };
  return run_registered(registry, calc_id, still_wanted,
                        [&](const hasher::CancelToken& token) -> Result<std::string> {
                          const hasher::WalkedFiles walked =
                              hasher::walk_and_hash_files(paths, options, token, callbacks, engine);
                          // The answer is built from the listing as the walk left it, whether the
                          // run completed or was cut short.
                          return files_answer(walked.listing, walked.summary,
                                              count_listing(walked.listing));
                        });
}

}  // namespace tarnvell::core
