#include "core/checksums/verify_list.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <variant>

#include "hasher/file_list.h"
#include "tarnvell/file_system.h"
#include "tarnvell/os_error.h"

namespace tarnvell::core {
namespace {

using Clock = std::chrono::steady_clock;
using hasher::HashAlgorithm;

// The many-files task weighs each file as this many bytes; the combined progress does the same.
constexpr std::uint64_t PER_FILE_COST_BYTES = 16'384;
constexpr double RUNNING_PERCENT_CAP = 99.9;

double milliseconds_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// A regular file to hash, or the verdict the look at it already gave.
struct Examined {
  std::optional<Verdict> verdict;
  std::string reason;
  std::uint64_t size = 0;
};

Examined examine(const std::string& path) {
  struct stat info {};

  if (::stat(path.c_str(), &info) != 0) {
    const int error = errno;
    const bool absent = error == ENOENT || error == ENOTDIR;
    return {absent ? Verdict::missing : Verdict::unreadable, os_error_text(error), 0};
  }
  if (!S_ISREG(info.st_mode)) {
    return {Verdict::not_regular,
            S_ISDIR(info.st_mode) ? os_error_text(EISDIR) : "Not a regular file", 0};
  }
  return {std::nullopt, {}, static_cast<std::uint64_t>(info.st_size)};
}

void count(VerifyCounts& counts, Verdict verdict) {
  switch (verdict) {
    case Verdict::ok:
      ++counts.ok;
      break;
    case Verdict::mismatch:
      ++counts.mismatch;
      break;
    case Verdict::missing:
      ++counts.missing;
      break;
    case Verdict::unreadable:
      ++counts.unreadable;
      break;
    case Verdict::not_regular:
      ++counts.not_regular;
      break;
  }
}

class VerifyRun {
 public:
  VerifyRun(const LoadedList& loaded, const hasher::CancelToken& token,
            const hasher::FilesProgressCallback& on_progress, const VerdictsCallback& on_verdicts,
            const hasher::EngineSettings& settings)
      : loaded_(loaded),
        entries_(loaded.list.entries),
        token_(token),
        on_progress_(on_progress),
        on_verdicts_(on_verdicts),
        settings_(settings) {}

  VerifySummary run() {
    start_ = Clock::now();
    examine_all();
    settle_algorithms();
    hash_by_algorithm();
    summary_.partial = token_.is_cancelled();
    summary_.counts.not_checked = entries_.size() - decided_;
    summary_.elapsed_ms = milliseconds_since(start_);
    return std::move(summary_);
  }

 private:
  void examine_all() {
    examined_.reserve(entries_.size());
    std::vector<EntryVerdict> early;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      Examined look = examine(entry_path(loaded_, entries_[i]));
      if (look.verdict) {
        early.push_back({i, *look.verdict, entries_[i].candidates.front(), {}, look.reason});
      } else {
        ++files_total_;
        bytes_total_ += look.size;
      }
      examined_.push_back(std::move(look));
    }
    deliver(std::move(early));
  }

  // Digests of one length with no tag or name to settle them: the first readable file listed with
  // such a digest is hashed with every candidate at once, and its verdict is taken from there.
  void settle_algorithms() {
    chosen_.resize(entries_.size());
    std::map<std::vector<HashAlgorithm>, HashAlgorithm> settled;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      const ListEntry& entry = entries_[i];
      if (entry.candidates.size() == 1) {
        chosen_[i] = entry.candidates.front();
        continue;
      }
      auto found = settled.find(entry.candidates);
      if (found == settled.end()) {
        found = settled.emplace(entry.candidates, try_candidates(i)).first;
      }
      chosen_[i] = found->second;
    }
  }

  HashAlgorithm try_candidates(std::size_t first) {
    const ListEntry& model = entries_[first];
    AlgorithmChoice choice{model.candidates, model.candidates.front(), ChoiceReason::nothing_to_try,
                           0};
    for (std::size_t i = first; i < entries_.size() && !token_.is_cancelled(); ++i) {
      if (entries_[i].candidates != model.candidates || examined_[i].verdict) {
        continue;
      }
      hasher::HashOptions options;
      for (const HashAlgorithm algorithm : model.candidates) {
        options.select(algorithm);
      }
      const hasher::ProgressCallback on_file = [this](const hasher::HashProgress& progress) {
        report(progress.bytesProcessed, 0);
      };
      const hasher::FileHashOutcome outcome =
          hasher::hash_file(entry_path(loaded_, entries_[i]), options, token_, on_file, settings_);
      if (const auto* failed = std::get_if<hasher::Failed>(&outcome)) {
        decide({i, Verdict::unreadable, model.candidates.front(), {}, failed->message});
        continue;
      }
      const auto* done = std::get_if<hasher::FileCompleted>(&outcome);
      if (done == nullptr) {
        break;  // cancelled
      }
      finish_file(done->total_bytes);
      choice.entry = i;
      choice.why = ChoiceReason::none_matched;
      std::string fallback;
      for (const HashAlgorithm algorithm : model.candidates) {
        const auto name = hasher::algorithm_info(algorithm).display_name;
        const auto result =
            std::find_if(done->hashes.begin(), done->hashes.end(),
                         [&](const hasher::HashResult& r) { return r.type == name; });
        if (result == done->hashes.end()) {
          continue;
        }
        if (algorithm == model.candidates.front()) {
          fallback = result->hash;
        }
        if (result->hash == entries_[i].expected) {
          choice.chosen = algorithm;
          choice.why = ChoiceReason::matched;
          decide({i, Verdict::ok, algorithm, result->hash, {}});
          break;
        }
      }
      if (choice.why == ChoiceReason::none_matched) {
        decide({i, Verdict::mismatch, choice.chosen, fallback, {}});
      }
      break;
    }
    summary_.choices.push_back(choice);
    return choice.chosen;
  }

  // The one place the many-files task is called: each algorithm's files as one listing of
  // absolute paths, every file hashed once however often it is listed.
  void hash_by_algorithm() {
    std::map<HashAlgorithm, std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (!examined_[i].verdict && !verdicts_sent_.contains(i)) {
        groups[chosen_[i]].push_back(i);
      }
    }
    for (const auto& group : groups) {
      // A plain copy: the lambdas below capture it, which a structured binding cannot be.
      const HashAlgorithm algorithm = group.first;
      const std::vector<std::size_t>& members = group.second;
      if (token_.is_cancelled()) {
        return;
      }
      hasher::FileListing listing;
      listing.base = "/";
      std::map<std::string, std::size_t> index_of;
      std::vector<std::vector<std::size_t>> entries_of;
      for (const std::size_t i : members) {
        const std::string path = entry_path(loaded_, entries_[i]);
        auto [found, fresh] = index_of.try_emplace(path, listing.files.size());
        if (fresh) {
          hasher::ListedFile file;
          file.relative = path.substr(1);
          file.size = examined_[i].size;
          listing.files.push_back(std::move(file));
          entries_of.emplace_back();
        } else {
          // The same file listed again counts once in the progress.
          --files_total_;
          bytes_total_ -= examined_[i].size;
        }
        entries_of[found->second].push_back(i);
      }
      hasher::HashOptions options;
      options.select(algorithm);
      const hasher::FileRowsCallback on_rows = [&](std::vector<hasher::FileRow>&& rows) {
        std::vector<EntryVerdict> verdicts;
        for (const hasher::FileRow& row : rows) {
          if (const auto* hashed = std::get_if<hasher::FileHashed>(&row)) {
            for (const std::size_t i : entries_of[hashed->index]) {
              const std::string& actual = hashed->digests.front();
              verdicts.push_back({i,
                                  actual == entries_[i].expected ? Verdict::ok : Verdict::mismatch,
                                  algorithm,
                                  actual,
                                  {}});
            }
          } else {
            const auto& failed = std::get<hasher::FileFailed>(row);
            for (const std::size_t i : entries_of[failed.index]) {
              verdicts.push_back({i, Verdict::unreadable, algorithm, {}, failed.reason});
            }
          }
        }
        deliver(std::move(verdicts));
      };
      const hasher::FilesProgressCallback on_group = [this](const hasher::FilesProgress& p) {
        report(p.bytes_done, p.files_done);
      };
      const hasher::FilesSummary done =
          hasher::hash_files(listing, options, token_, on_group, on_rows, settings_);
      files_done_before_ += done.hashed + done.failed;
      bytes_done_before_ += done.bytes;
    }
    report(0, 0, !token_.is_cancelled());
  }

  void finish_file(std::uint64_t bytes) {
    ++files_done_before_;
    bytes_done_before_ += bytes;
  }

  void decide(EntryVerdict verdict) {
    std::vector<EntryVerdict> one;
    one.push_back(std::move(verdict));
    deliver(std::move(one));
  }

  void deliver(std::vector<EntryVerdict>&& verdicts) {
    if (verdicts.empty()) {
      return;
    }
    for (const EntryVerdict& verdict : verdicts) {
      count(summary_.counts, verdict.verdict);
      verdicts_sent_.insert(verdict.entry);
      if (verdict.verdict == Verdict::ok || verdict.verdict == Verdict::mismatch) {
        summary_.bytes += examined_[verdict.entry].size;
      }
    }
    decided_ += verdicts.size();
    if (!on_verdicts_) {
      return;
    }
    try {
      on_verdicts_(std::move(verdicts));
    } catch (...) {
    }
  }

  // Progress over every file to hash: what earlier groups finished plus the running group's.
  void report(std::uint64_t bytes_now, std::uint64_t files_now, bool final = false) {
    if (!on_progress_) {
      return;
    }
    hasher::FilesProgress progress;
    progress.files_done = files_done_before_ + files_now;
    progress.files_total = files_total_;
    // The list names every file before the first is checked: the totals are final from the start.
    progress.listing_done = true;
    progress.bytes_done = bytes_done_before_ + bytes_now;
    progress.bytes_total = std::max(bytes_total_, progress.bytes_done);
    progress.elapsed_ms = milliseconds_since(start_);
    const double work_total = static_cast<double>(progress.bytes_total) +
                              static_cast<double>(progress.files_total * PER_FILE_COST_BYTES);
    const double work_done = static_cast<double>(progress.bytes_done) +
                             static_cast<double>(progress.files_done * PER_FILE_COST_BYTES);
    const double fraction = work_total > 0 ? std::min(1.0, work_done / work_total) : 1.0;
    progress.percentage = final ? 100.0 : std::min(100.0 * fraction, RUNNING_PERCENT_CAP);
    if (progress.elapsed_ms > 0) {
      progress.bytes_per_second =
          static_cast<double>(progress.bytes_done) * 1000.0 / progress.elapsed_ms;
    }
    if (final) {
      progress.remaining_ms = 0.0;
    } else if (fraction > 0 && progress.elapsed_ms >= 250.0) {
      progress.remaining_ms = progress.elapsed_ms * (1.0 - fraction) / fraction;
    }
    try {
      on_progress_(progress);
    } catch (...) {
    }
  }

  const LoadedList& loaded_;
  const std::vector<ListEntry>& entries_;
  const hasher::CancelToken& token_;
  const hasher::FilesProgressCallback& on_progress_;
  const VerdictsCallback& on_verdicts_;
  const hasher::EngineSettings& settings_;

  Clock::time_point start_;
  std::vector<Examined> examined_;
  std::vector<HashAlgorithm> chosen_;
  std::set<std::size_t> verdicts_sent_;
  std::size_t decided_ = 0;
  std::uint64_t files_total_ = 0;
  std::uint64_t bytes_total_ = 0;
  std::uint64_t files_done_before_ = 0;
  std::uint64_t bytes_done_before_ = 0;
  VerifySummary summary_;
};

}  // namespace

Result<LoadedList> load_checksum_list(const std::string& list_path) {
  LoadedList loaded;
  if (list_path.starts_with('/')) {
    loaded.path = list_path;
  } else {
    char* here = ::getcwd(nullptr, 0);
    if (here == nullptr) {
      return fail("Cannot read the checksum list: " + os_error_text(errno));
    }
    loaded.path = join_path(here, list_path);
    std::free(here);
  }
  loaded.folder = folder_of(loaded.path);
  loaded.name = loaded.path.substr(loaded.path.rfind('/') + 1);

  const auto bytes = read_file_start(loaded.path, LIST_SIZE_LIMIT, WhenLarger::refuse);
  if (!bytes && bytes.error() == EFBIG) {
    return fail("The checksum list is larger than 256 MiB");
  }
  if (!bytes) {
    return fail("Cannot read the checksum list: " + os_error_text(bytes.error()));
  }
  loaded.list = read_checksum_list(*bytes, loaded.name);
  return loaded;
}

std::string entry_path(const LoadedList& loaded, const ListEntry& entry) {
  return entry.path.starts_with('/') ? entry.path : join_path(loaded.folder, entry.path);
}

VerifySummary verify_list(const LoadedList& loaded, const hasher::CancelToken& token,
                          const hasher::FilesProgressCallback& on_progress,
                          const VerdictsCallback& on_verdicts,
                          const hasher::EngineSettings& settings) {
  VerifyRun run(loaded, token, on_progress, on_verdicts, settings);
  return run.run();
}

}  // namespace tarnvell::core
