/*
 * Computes the Properties checksums of one file and turns any stage of that work into display
 * rows. calculate first looks for a published digest beside the file and adds each algorithm that
 * digest may be of. One read of the file then yields both the shown digests and the comparison,
 * though only the chosen algorithms are kept for display. calculate_checksums turns standard
 * exceptions into a failure outcome. checksum_rows builds rows from the chosen options, the texts
 * and the outcome, which is null while the work runs.
 */
#include "core/filemanager/checksums_section.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "core/checksums/published_digest.h"

namespace tarnvell::core {
namespace {

using hasher::HashResult;

// Results are matched by comparing the algorithm's display name with HashResult::type; the first
// match wins, and null means the algorithm was not computed.
const HashResult* digest_of(const std::vector<HashResult>& digests,
                            hasher::HashAlgorithm algorithm) {
  const std::string_view name = hasher::algorithm_info(algorithm).display_name;
  const auto found = std::find_if(digests.begin(), digests.end(),
                                  [name](const HashResult& result) { return result.type == name; });
  return found == digests.end() ? nullptr : &*found;
}

ChecksumsOutcome calculate(const std::string& path, const hasher::HashOptions& chosen,
                           const hasher::CancelToken& token, const hasher::EngineSettings& engine) {
  const std::optional<PublishedDigest> published = find_published_digest(path);
  // A copy, so the published candidates widen what is hashed without changing chosen, which still
  // decides what is shown.
  hasher::HashOptions wanted = chosen;
  if (published) {
    // Example: with only SHA-256 chosen and candidates SHA-1 and SHA-256, both are hashed, but
    // only the SHA-256 digest is displayed.
    for (const hasher::HashAlgorithm candidate : published->candidates) {
      wanted.select(candidate);
    }
  }
  hasher::FileHashOutcome outcome = hasher::hash_file(path, wanted, token, {}, engine);
  // Cancelled and failed outcomes return here, so only a completed hash reaches the std::get
  // below, which would otherwise throw.
  if (std::holds_alternative<hasher::Cancelled>(outcome)) {
    return hasher::Cancelled{};
  }
  if (auto* failed = std::get_if<hasher::Failed>(&outcome)) {
    return ChecksumsFailed{std::move(failed->message)};
  }
  const std::vector<HashResult>& all = std::get<hasher::FileCompleted>(outcome).hashes;

  ChecksumsReady ready;
  // Walking the catalogue rather than the results puts the digests in catalogue order, with at
  // most one per algorithm.
  for (const hasher::AlgorithmInfo& info : hasher::catalogue()) {
    if (const HashResult* digest = digest_of(all, info.algorithm);
        digest != nullptr && chosen.is_selected(info.algorithm)) {
      ready.digests.push_back(*digest);
    }
  }
  if (published) {
    // The file matches when any candidate's digest equals the published hex as exact text.
    const bool matches = std::any_of(published->candidates.begin(), published->candidates.end(),
                                     [&](hasher::HashAlgorithm candidate) {
                                       const HashResult* digest = digest_of(all, candidate);
                                       return digest != nullptr && digest->hash == published->hex;
                                     });
    ready.published = PublishedVerdict{published->source, matches};
  }
  return ready;
}

}  // namespace

ChecksumsOutcome calculate_checksums(const std::string& path, const hasher::HashOptions& chosen,
                                     const hasher::CancelToken& token,
                                     const hasher::EngineSettings& engine) {
  // Only exceptions derived from std::exception are caught and turned into a failure row.
  try {
    return calculate(path, chosen, token, engine);
  } catch (const std::exception& error) {
    // Out of memory or threads: the section says so instead of taking the file manager down.
    return ChecksumsFailed{std::string("Checksum task failed: ") + error.what()};
  }
}

std::vector<PropertyRow> checksum_rows(const hasher::HashOptions& chosen,
                                       const ChecksumsOutcome* outcome,
                                       const FileManagerTexts& texts) {
  // With a null outcome both pointers stay null and every row reads texts.calculating, and a
  // Cancelled outcome gives the same rows.
  const auto* ready = outcome != nullptr ? std::get_if<ChecksumsReady>(outcome) : nullptr;
  const auto* failed = outcome != nullptr ? std::get_if<ChecksumsFailed>(outcome) : nullptr;
  std::vector<PropertyRow> rows;
  for (const hasher::AlgorithmInfo& info : hasher::catalogue()) {
    if (!chosen.is_selected(info.algorithm)) {
      continue;
    }
    std::string value(texts.calculating);
    if (ready != nullptr) {
      const HashResult* digest = digest_of(ready->digests, info.algorithm);
      // A chosen algorithm missing from the results shows an empty value rather than the
      // calculating text.
      value = digest != nullptr ? digest->hash : std::string();
    } else if (failed != nullptr) {
      // On failure every chosen row carries the same message.
      value = failed->message;
    }
    rows.push_back({std::string(info.display_name), std::move(value)});
  }
  if (ready != nullptr && ready->published) {
    const PublishedVerdict& verdict = *ready->published;
    // The verdict row comes after every digest row and names the published list's source.
    rows.push_back({std::string(texts.published),
                    fill_in(verdict.matches ? texts.published_matches : texts.published_differs,
                            verdict.source)});
  }
  return rows;
}

}  // namespace tarnvell::core
