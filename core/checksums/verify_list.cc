#include "core/checksums/verify_list.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "tarnvell/file_system.h"
#include "tarnvell/os_error.h"

namespace tarnvell::core {
namespace {

using Clock = std::chrono::steady_clock;
using hasher::HashAlgorithm;

constexpr std::size_t NO_LENGTH = std::numeric_limits<std::size_t>::max();
constexpr std::size_t NO_ENTRY = std::numeric_limits<std::size_t>::max();
// Verdicts go out in batches of at most this many, so that a list of millions of missing files
// neither builds one message of hundreds of megabytes nor keeps a cancel waiting for it.
constexpr std::size_t VERDICTS_BATCH = 4096;
// Entries gathered, or files examined, between two looks at a cancel.
constexpr std::size_t ENTRIES_BETWEEN_LOOKS = 4096;
constexpr std::size_t FILES_BETWEEN_LOOKS = 64;

std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The verdict a look at the path gives without hashing: none for a regular file.
std::optional<std::pair<Verdict, std::string>> verdict_of(const PathInfo& info) {
  switch (info.kind) {
    case PathKind::regular_file:
      return std::nullopt;
    case PathKind::missing:
      return std::pair{Verdict::missing, os_error_text(info.error)};
    case PathKind::unreadable:
      return std::pair{Verdict::unreadable, os_error_text(info.error)};
    case PathKind::folder:
      return std::pair{Verdict::not_regular, os_error_text(EISDIR)};
    case PathKind::link:
    case PathKind::special:
      break;
  }
  return std::pair{Verdict::not_regular, std::string("Not a regular file")};
}

// Why a list that was refused unread is no regular file. The opened file was refused, so this
// second look only words it: a file of the kernel's claims to be regular.
std::string not_regular_list_text(const PathInfo& info) {
  std::string what = "a special file";
  if (info.kind == PathKind::regular_file) {
    what = "a kernel file";
  } else if (info.kind == PathKind::folder) {
    what = "a folder";
  } else if (info.kind == PathKind::special) {
    switch (info.special) {
      case SpecialKind::fifo:
        what = "a named pipe";
        break;
      case SpecialKind::socket:
        what = "a socket";
        break;
      case SpecialKind::character_device:
      case SpecialKind::block_device:
        what = "a device";
        break;
      case SpecialKind::none:
      case SpecialKind::other:
        what = "a special file";
        break;
    }
  }
  return "The checksum list is not a regular file: it is " + what;
}

// Where `algorithm`'s digest stands in the row of a file hashed with `options`: rows follow the
// catalogue's result order.
std::size_t result_position(const hasher::HashOptions& options, HashAlgorithm algorithm) {
  std::size_t position = 0;
  for (const hasher::AlgorithmInfo& info : hasher::catalogue()) {
    if (info.algorithm == algorithm) {
      break;
    }
    position += options.is_selected(info.algorithm) ? 1 : 0;
  }
  return position;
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
    case Verdict::unsupported:
      ++counts.unsupported;
      break;
  }
}

// One file the list names, however often.
struct NamedFile {
  enum class State : std::uint8_t {
    not_hashed,  // no regular file: its entries had their verdict from the look at the path
    held,        // waits until the algorithm of every entry is known
    sent,        // with the many-files task
    hashed,
    failed,
  };

  // Its entries in list order: the first, then each one's next in the run's chain of entries. No
  // allocation of its own, as a list may name millions of files once each.
  std::size_t first = 0;
  std::size_t last = 0;
  std::uint64_t size = 0;  // as examined
  FileIdentity identity;   // as examined: the file hashed must be this one
  State state = State::held;
  hasher::HashOptions options;       // what it was hashed with
  std::vector<std::string> digests;  // in result order of `options`, while an entry needs them
  std::string reason;                // why it failed
  std::size_t undecided = 0;         // entries without a verdict
};

// The entries of one file, in list order, as a range over the run's chain of entries.
class EntriesOf {
 public:
  class Iterator {
   public:
    Iterator(const std::vector<std::size_t>& next, std::size_t at) : next_(&next), at_(at) {}

    std::size_t operator*() const { return at_; }

    Iterator& operator++() {
      at_ = (*next_)[at_];
      return *this;
    }

    bool operator==(const Iterator& other) const { return at_ == other.at_; }

   private:
    const std::vector<std::size_t>* next_;
    std::size_t at_;
  };

  EntriesOf(const std::vector<std::size_t>& next, std::size_t first) : next_(next), first_(first) {}

  Iterator begin() const { return {next_, first_}; }

  Iterator end() const { return {next_, NO_ENTRY}; }

 private:
  const std::vector<std::size_t>& next_;
  std::size_t first_;
};

// The name an entry's file goes by among the list's: as listed, or, for an absolute name inside
// the list's folder, the relative name it equals. A view of the entry's own bytes.
std::string_view file_key(const LoadedList& loaded, const ListEntry& entry) {
  const std::string_view path = entry.path;
  const std::string_view folder = loaded.folder == "/" ? std::string_view() : loaded.folder;
  if (path.size() > folder.size() + 1 && path.starts_with(folder) && path[folder.size()] == '/' &&
      path[folder.size() + 1] != '/') {
    return path.substr(folder.size() + 1);
  }
  return path;
}

// The files of a list by their names, without an allocation per name (a list of millions of
// names would otherwise take seconds to free, a cancel's answer waiting): open addressing over
// views of the entries' bytes, which outlive it. Files are numbered in the order they are added.
class FileIndex {
 public:
  explicit FileIndex(std::size_t names)
      : slots_(std::bit_ceil(std::max<std::size_t>(names * 2, 16)), NO_ENTRY) {
    names_.reserve(names);
  }

  // The number of the file `name` names, and whether it is new: then the next number.
  std::pair<std::size_t, bool> find_or_add(std::string_view name) {
    const std::size_t mask = slots_.size() - 1;
    const std::size_t hash = std::hash<std::string_view>{}(name);
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
      if (slots_[slot] == NO_ENTRY) {
        slots_[slot] = names_.size();
        names_.push_back(name);
        return {slots_[slot], true};
      }
      if (names_[slots_[slot]] == name) {
        return {slots_[slot], false};
      }
    }
  }

 private:
  std::vector<std::size_t> slots_;       // file numbers, NO_ENTRY where free
  std::vector<std::string_view> names_;  // by file number
};

// The entries whose digest length leaves the same algorithms open.
struct OpenLength {
  std::vector<std::size_t> entries;  // in list order
  std::size_t choice = 0;            // its place in the summary's choices
  bool settled = false;
};

// One verification: every distinct file examined once, then all of them in one many-files run.
// A file is sent once the algorithm of each of its entries is known, with all those algorithms
// at once. An open length is settled on the first file of its entries that hashes: that file goes
// out as soon as it is the first that may, with every candidate of the lengths still open, and
// the rest of the length's files wait for its row.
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
    const auto start = Clock::now();
    const bool examined = examine_files();
    deliver();
    const hasher::FileRowsCallback on_rows = [this](std::vector<hasher::FileRow>&& rows) {
      take_rows(std::move(rows));
    };
    hasher::FilesTask task(token_, {{}, on_rows, on_progress_}, settings_);
    task_ = &task;
    // The list names every file before the first is checked: the totals are final from the start.
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
    for (const NamedFile& file : files_) {
      if (file.state == NamedFile::State::held) {
        ++files;
        bytes += file.size;
      }
    }
    task.set_totals(files, bytes);
    if (examined) {
      for (std::size_t length = 0; length < lengths_.size(); ++length) {
        settle(length);
      }
      for (std::size_t index = 0; index < files_.size(); ++index) {
        send_if_ready(index);
      }
      task.add(std::exchange(outgoing_, {}));
    }
    const hasher::FilesSummary done = task.finish();
    task_ = nullptr;
    summary_.bytes = done.bytes;
    summary_.partial = done.partial;
    summary_.counts.not_checked = entries_.size() - decided_;
    summary_.elapsed_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    return std::move(summary_);
  }

 private:
  // Gathers the entries by file and by open length, and looks at each file once: what is no
  // regular file has its verdicts at once. An entry whose algorithm Tarnvell does not compute has
  // its verdict without a look at its file. False when a cancel stopped it.
  bool examine_files() {
    file_of_.resize(entries_.size());
    next_entry_.assign(entries_.size(), NO_ENTRY);
    length_of_.assign(entries_.size(), NO_LENGTH);
    decided_entry_.assign(entries_.size(), false);
    files_.reserve(entries_.size());
    FileIndex file_index(entries_.size());
    std::map<std::vector<HashAlgorithm>, std::size_t> length_index;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (i % ENTRIES_BETWEEN_LOOKS == 0 && token_.is_cancelled()) {
        return false;
      }
      const ListEntry& entry = entries_[i];
      if (entry.candidates.empty()) {
        decide({i, Verdict::unsupported, {}, {}, {}});
        continue;
      }
      const auto [index, fresh] = file_index.find_or_add(file_key(loaded_, entry));
      if (fresh) {
        files_.emplace_back().first = i;
      } else {
        next_entry_[files_[index].last] = i;
      }
      file_of_[i] = index;
      files_[index].last = i;
      ++files_[index].undecided;
      if (entry.candidates.size() > 1) {
        auto [open, first] = length_index.try_emplace(entry.candidates, lengths_.size());
        if (first) {
          lengths_.push_back(OpenLength{{}, summary_.choices.size()});
          summary_.choices.push_back(AlgorithmChoice{entry.candidates, entry.candidates.front(),
                                                     ChoiceReason::nothing_to_try, 0});
        }
        length_of_[i] = open->second;
        lengths_[open->second].entries.push_back(i);
      }
    }
    for (std::size_t index = 0; index < files_.size(); ++index) {
      if (index % FILES_BETWEEN_LOOKS == 0 && token_.is_cancelled()) {
        return false;
      }
      NamedFile& file = files_[index];
      const PathInfo info = examine_path(path_of(file));
      if (const auto verdict = verdict_of(info)) {
        file.state = NamedFile::State::not_hashed;
        for (const std::size_t i : entries_of(file)) {
          decide({i, verdict->first, entries_[i].candidates.front(), {}, verdict->second});
        }
      } else {
        file.size = info.size;
        file.identity = info.identity;
      }
    }
    return true;
  }

  EntriesOf entries_of(const NamedFile& file) const { return {next_entry_, file.first}; }

  // The path that opens a file: its first entry's.
  std::string path_of(const NamedFile& file) const {
    return entry_path(loaded_, entries_[file.first]);
  }

  // The algorithm an entry is checked with, once it is known.
  std::optional<HashAlgorithm> algorithm_of(std::size_t entry) const {
    const std::size_t length = length_of_[entry];
    if (length == NO_LENGTH) {
      return entries_[entry].candidates.front();
    }
    if (!lengths_[length].settled) {
      return std::nullopt;
    }
    return summary_.choices[lengths_[length].choice].chosen;
  }

  const std::string& digest(const NamedFile& file, HashAlgorithm algorithm) const {
    return file.digests[result_position(file.options, algorithm)];
  }

  // Settles an open length on the first of its files that hashed, once the files listed before it
  // have failed; sends the first that has not gone yet.
  void settle(std::size_t length) {
    OpenLength& open = lengths_[length];
    if (open.settled) {
      return;
    }
    AlgorithmChoice& choice = summary_.choices[open.choice];
    for (const std::size_t i : open.entries) {
      NamedFile& file = files_[file_of_[i]];
      switch (file.state) {
        case NamedFile::State::not_hashed:
        case NamedFile::State::failed:
          continue;
        case NamedFile::State::sent:
          return;
        case NamedFile::State::held:
          send(file_of_[i]);
          return;
        case NamedFile::State::hashed:
          break;
      }
      choice.entry = i;
      choice.why = ChoiceReason::none_matched;
      for (const HashAlgorithm candidate : choice.candidates) {
        if (digest(file, candidate) == entries_[i].expected) {
          choice.chosen = candidate;
          choice.why = ChoiceReason::matched;
          break;
        }
      }
      break;
    }
    open.settled = true;
    for (const std::size_t i : open.entries) {
      decide_from_file(i);
      send_if_ready(file_of_[i]);
    }
  }

  void send_if_ready(std::size_t index) {
    const NamedFile& file = files_[index];
    if (file.state != NamedFile::State::held) {
      return;
    }
    for (const std::size_t i : entries_of(file)) {
      if (!algorithm_of(i)) {
        return;
      }
    }
    send(index);
  }

  // With the known algorithm of each entry, and every candidate of those still open.
  void send(std::size_t index) {
    NamedFile& file = files_[index];
    for (const std::size_t i : entries_of(file)) {
      if (const auto algorithm = algorithm_of(i)) {
        file.options.select(*algorithm);
      } else {
        for (const HashAlgorithm candidate : entries_[i].candidates) {
          file.options.select(candidate);
        }
      }
    }
    file.state = NamedFile::State::sent;
    outgoing_.push_back(
        hasher::FileWork{index, path_of(file), file.size, file.options, file.identity});
  }

  // On the coordinating thread: the verdicts the rows give, the lengths they settle and the files
  // that may go now.
  void take_rows(std::vector<hasher::FileRow>&& rows) {
    std::vector<std::size_t> touched;
    for (hasher::FileRow& row : rows) {
      std::size_t index = 0;
      if (auto* hashed = std::get_if<hasher::FileHashed>(&row)) {
        index = hashed->index;
        files_[index].state = NamedFile::State::hashed;
        files_[index].digests = std::move(hashed->digests);
      } else {
        auto& failed = std::get<hasher::FileFailed>(row);
        index = failed.index;
        files_[index].state = NamedFile::State::failed;
        files_[index].reason = std::move(failed.reason);
      }
      for (const std::size_t i : entries_of(files_[index])) {
        decide_from_file(i);
        if (length_of_[i] != NO_LENGTH) {
          touched.push_back(length_of_[i]);
        }
      }
    }
    for (const std::size_t length : touched) {
      settle(length);
    }
    deliver();
    if (!outgoing_.empty()) {
      task_->add(std::exchange(outgoing_, {}));
    }
  }

  // The verdict of an entry whose file has its row, once its algorithm is known.
  void decide_from_file(std::size_t i) {
    NamedFile& file = files_[file_of_[i]];
    if (decided_entry_[i]) {
      return;
    }
    const auto algorithm = algorithm_of(i);
    if (file.state == NamedFile::State::failed) {
      decide({i,
              Verdict::unreadable,
              algorithm.value_or(entries_[i].candidates.front()),
              {},
              file.reason});
    } else if (file.state == NamedFile::State::hashed && algorithm) {
      const std::string& actual = digest(file, *algorithm);
      decide({i,
              actual == entries_[i].expected ? Verdict::ok : Verdict::mismatch,
              *algorithm,
              actual,
              {}});
    } else {
      return;
    }
    if (--file.undecided == 0) {
      file.digests = {};
    }
  }

  void decide(EntryVerdict verdict) {
    count(summary_.counts, verdict.verdict);
    decided_entry_[verdict.entry] = true;
    ++decided_;
    verdicts_.push_back(std::move(verdict));
    if (verdicts_.size() >= VERDICTS_BATCH) {
      deliver();
    }
  }

  void deliver() {
    if (verdicts_.empty() || !on_verdicts_) {
      verdicts_.clear();
      return;
    }
    try {
      on_verdicts_(std::exchange(verdicts_, {}));
    } catch (...) {
    }
    verdicts_.clear();
  }

  const LoadedList& loaded_;
  const std::vector<ListEntry>& entries_;
  const hasher::CancelToken& token_;
  const hasher::FilesProgressCallback& on_progress_;
  const VerdictsCallback& on_verdicts_;
  const hasher::EngineSettings& settings_;

  std::vector<NamedFile> files_;
  std::vector<OpenLength> lengths_;
  std::vector<std::size_t> file_of_;     // by entry
  std::vector<std::size_t> next_entry_;  // by entry: the next naming its file, or NO_ENTRY
  std::vector<std::size_t> length_of_;   // by entry: NO_LENGTH when its algorithm is settled
  std::vector<bool> decided_entry_;      // by entry
  std::size_t decided_ = 0;
  std::vector<EntryVerdict> verdicts_;      // decided, not yet delivered
  std::vector<hasher::FileWork> outgoing_;  // sent, not yet added to the task
  hasher::FilesTask* task_ = nullptr;
  VerifySummary summary_;
};

}  // namespace

Result<LoadedList> locate_checksum_list(const std::string& list_path) {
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
  return loaded;
}

Result<std::optional<LoadedList>> load_checksum_list(const std::string& list_path,
                                                     const hasher::CancelToken& token) {
  auto located = locate_checksum_list(list_path);
  if (!located) {
    return fail(located.error());
  }
  const auto bytes = read_file_start(located->path, LIST_SIZE_LIMIT, WhenLarger::refuse);
  if (!bytes && bytes.error() == EFBIG) {
    return fail("The checksum list is larger than 256 MiB");
  }
  if (!bytes && (bytes.error() == EINVAL || bytes.error() == EISDIR)) {
    return fail(not_regular_list_text(examine_path(located->path)));
  }
  if (!bytes) {
    return fail("Cannot read the checksum list: " + os_error_text(bytes.error()));
  }
  return read_located_list(std::move(*located), *bytes, token);
}

Result<std::optional<LoadedList>> read_located_list(LoadedList located, std::string_view text,
                                                    const hasher::CancelToken& token) {
  auto list = read_checksum_list(text, located.name, token);
  if (!list) {
    return std::optional<LoadedList>();
  }
  located.list = std::move(*list);
  return std::optional<LoadedList>(std::move(located));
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
