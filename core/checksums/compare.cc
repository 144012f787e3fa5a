#include "core/checksums/compare.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <unordered_map>
#include <utility>
#include <variant>

#include "tarnvell/file_system.h"
#include "tarnvell/os_error.h"
#include "tarnvell/page_path.h"

namespace tarnvell::core {
namespace {

using Clock = std::chrono::steady_clock;
using hasher::HashAlgorithm;

// The right file is read in pieces of this size and compared at once, so the comparison stays in
// the processor's cache whatever the engine's read size.
constexpr std::size_t COMPARE_PIECE_BYTES = 65'536;

double milliseconds_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Callbacks that throw are ignored, as the many-files task ignores its own.
template <class Fn>
void call(Fn&& fn) {
  try {
    fn();
  } catch (...) {
  }
}

std::string normal_absolute(const std::string& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) {
    absolute = path;
  }
  std::string normal = absolute.lexically_normal().native();
  while (normal.size() > 1 && normal.back() == '/') {
    normal.pop_back();
  }
  return normal;
}

// What keeps a path that names no regular file from being compared as one, in the engine's words.
std::optional<std::string> not_a_file(const PathInfo& info) {
  switch (info.kind) {
    case PathKind::regular_file:
      return std::nullopt;
    case PathKind::folder:
      return std::string("Selected path is a directory, not a file");
    case PathKind::missing:
    case PathKind::unreadable:
      return "Failed to open file: " + os_error_text(info.error);
    case PathKind::link:
    case PathKind::special:
      break;
  }
  return std::string("Selected path is not a regular file");
}

std::string hex_of(const std::uint8_t* bytes, std::size_t size) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string out(size * 2, '0');
  for (std::size_t i = 0; i < size; ++i) {
    out[2 * i] = DIGITS[bytes[i] >> 4];
    out[2 * i + 1] = DIGITS[bytes[i] & 0x0F];
  }
  return out;
}

std::uint8_t nibble(char c) {
  if (c >= '0' && c <= '9') {
    return static_cast<std::uint8_t>(c - '0');
  }
  return static_cast<std::uint8_t>((c | 0x20) - 'a' + 10);
}

// The engine's lower-case digest text as bytes; a text of another length leaves them zero.
void put_digest(const std::string& hex, std::uint8_t* out, std::size_t size) {
  if (hex.size() != size * 2) {
    std::fill(out, out + size, std::uint8_t{0});
    return;
  }
  for (std::size_t i = 0; i < size; ++i) {
    out[i] = static_cast<std::uint8_t>(nibble(hex[2 * i]) << 4 | nibble(hex[2 * i + 1]));
  }
}

// The task's reading boundary: an empty one is ::read.
ssize_t read_through(const hasher::ReadFunction& read, int fd, void* into, std::size_t size) {
  return read ? read(fd, into, size) : ::read(fd, into, size);
}

// Reads until `size` bytes or the end of the file; the bytes read, or -1 with errno set.
ssize_t read_fully(const hasher::ReadFunction& read, int fd, std::uint8_t* into, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = read_through(read, fd, into + done, size - done);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return -1;
    }
    if (n == 0) {
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

// A file read beside the one the engine hashes: the engine reads the left file through read(),
// which reads the same bytes of the right file and compares them before the engine gets them. Both
// files are read through the task's own boundary. Each
// call comes from one engine thread at a time, in file order (the engine reads a file in order,
// under its own lock where several threads share one), so the right file is read in order too;
// what was found is read by the coordinator once the left file's row has come, which the
// many-files task hands over under its lock.
class SideBySide {
 public:
  enum class Found : std::uint8_t { comparing, same, different, right_failed };

  // What every pair of a run shares, kept once: a folder may hold 100,000 pairs.
  struct Shared {
    std::string right_base;  // the right files' folder; empty when each pair names its whole path
    // A difference ends the engine's reading too (two files, whose digests are not wanted then);
    // otherwise the left file is read to its end, for its digest.
    bool stop_at_difference = false;
    const hasher::ReadFunction& read;
    std::atomic<std::uint64_t>& right_bytes;
  };

  // `right` is the right file's path from the shared folder.
  SideBySide(const Shared& shared, std::string right) : shared_(shared), right_(std::move(right)) {}

  SideBySide(const SideBySide&) = delete;
  SideBySide& operator=(const SideBySide&) = delete;

  ~SideBySide() { close_right(); }

  hasher::ReadFunction boundary() {
    return [this](int fd, void* buffer, std::size_t size) { return read(fd, buffer, size); };
  }

  // After the left file's row: what was found. A left file hashed to its end whose end the engine
  // did not ask for has the right file's end looked at here.
  Found settle(bool left_completed) {
    if (found_ == Found::comparing && left_completed) {
      check_right_ends();
    }
    close_right();
    return found_;
  }

  Found found() const { return found_; }

  std::uint64_t first_difference() const { return compared_; }

  // The bytes found equal: the right file's share of the reading.
  std::uint64_t compared() const { return compared_; }

  // The left file's bytes the engine read.
  std::uint64_t left_read() const { return left_read_; }

  const std::string& reason() const {
    static const std::string NONE;
    return reason_ ? *reason_ : NONE;
  }

 private:
  ssize_t read(int fd, void* buffer, std::size_t size) {
    const ssize_t got = read_through(shared_.read, fd, buffer, size);
    if (got > 0) {
      left_read_ += static_cast<std::uint64_t>(got);
    }
    if (got < 0 || found_ != Found::comparing) {
      return got;
    }
    if (right_fd_ < 0 && !open_right()) {
      return stop_or(got);
    }
    if (got == 0) {
      check_right_ends();
      return 0;
    }
    compare(static_cast<const std::uint8_t*>(buffer), static_cast<std::size_t>(got));
    return found_ == Found::comparing ? got : stop_or(got);
  }

  ssize_t stop_or(ssize_t got) {
    if (!shared_.stop_at_difference) {
      return got;
    }
    errno = ECANCELED;
    return -1;
  }

  bool open_right() {
    // O_NONBLOCK: a named pipe put in the file's place must not hang the reading.
    const std::string path =
        shared_.right_base.empty() ? right_ : join_path(shared_.right_base, right_);
    right_fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (right_fd_ < 0) {
      fail("Failed to open file: " + os_error_text(errno));
      return false;
    }
    if (auto problem = not_a_file(examine_open(right_fd_))) {
      fail(std::move(*problem));
      return false;
    }
    (void)::posix_fadvise(right_fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    return true;
  }

  void compare(const std::uint8_t* left, std::size_t size) {
    // One buffer per engine thread, kept for the thread's life: a folder of small files would
    // otherwise allocate one for every file.
    thread_local std::unique_ptr<std::uint8_t[]> scratch;
    if (!scratch) {
      scratch = std::make_unique_for_overwrite<std::uint8_t[]>(COMPARE_PIECE_BYTES);
    }
    for (std::size_t at = 0; at < size;) {
      const std::size_t piece = std::min(COMPARE_PIECE_BYTES, size - at);
      const ssize_t got = read_fully(shared_.read, right_fd_, scratch.get(), piece);
      if (got < 0) {
        fail("Failed to read file: " + os_error_text(errno));
        return;
      }
      const auto n = static_cast<std::size_t>(got);
      shared_.right_bytes.fetch_add(n, std::memory_order_relaxed);
      if (std::memcmp(left + at, scratch.get(), n) != 0) {
        const auto [mismatch, unused] = std::mismatch(left + at, left + at + n, scratch.get());
        compared_ += static_cast<std::uint64_t>(mismatch - (left + at));
        differ();
        return;
      }
      compared_ += n;
      at += n;
      if (n < piece) {
        differ();  // the right file ends first
        return;
      }
    }
  }

  // The left file has ended: so must the right one, here.
  void check_right_ends() {
    if (right_fd_ < 0 && !open_right()) {
      return;
    }
    std::uint8_t byte = 0;
    const ssize_t got = read_fully(shared_.read, right_fd_, &byte, 1);
    if (got < 0) {
      fail("Failed to read file: " + os_error_text(errno));
    } else if (got > 0) {
      differ();
    } else {
      found_ = Found::same;
    }
    close_right();
  }

  void differ() {
    found_ = Found::different;
    close_right();
  }

  void fail(std::string reason) {
    found_ = Found::right_failed;
    reason_ = std::make_unique<std::string>(std::move(reason));
    close_right();
  }

  void close_right() {
    if (right_fd_ >= 0) {
      ::close(right_fd_);
      right_fd_ = -1;
    }
  }

  const Shared& shared_;
  const std::string right_;
  int right_fd_ = -1;
  std::uint64_t compared_ = 0;  // equal so far; where they differ once they do
  std::uint64_t left_read_ = 0;
  Found found_ = Found::comparing;
  std::unique_ptr<std::string> reason_;  // a failure's, rare
};

// The progress of a run whose pairs read side by side: the task counts a pair as its left file,
// so the right files' share is added to its figures, and a file the task reads a second time (the
// left one of a pair that differs, hashed for its digest) is taken out again: the figures are of
// the files on both sides.
class BothSides {
 public:
  explicit BothSides(const hasher::FilesProgressCallback& on_progress)
      : on_progress_(on_progress) {}

  std::atomic<std::uint64_t>& right_bytes() { return right_bytes_; }

  void pair_added(std::uint64_t right_size) {
    ++files_total_;
    bytes_total_ += static_cast<std::int64_t>(right_size);
  }

  // Its right file read to its end (or found unreadable) alongside the left one.
  void pair_done() { ++files_done_; }

  // Its right file is to be hashed on its own, which the task counts itself.
  void pair_handed_back(std::uint64_t right_size, std::uint64_t right_read) {
    --files_total_;
    bytes_total_ -= static_cast<std::int64_t>(right_size);
    bytes_done_ -= static_cast<std::int64_t>(right_read);
  }

  // Its left file, read and counted already, is to be hashed again.
  void left_read_again(std::uint64_t left_size, std::uint64_t left_read) {
    --files_total_;
    --files_done_;
    bytes_total_ -= static_cast<std::int64_t>(left_size);
    bytes_done_ -= static_cast<std::int64_t>(left_read);
  }

  void send(const hasher::FilesProgress& progress) const {
    if (!on_progress_) {
      return;
    }
    const auto moved = [](std::uint64_t figure, std::int64_t by) {
      const std::int64_t result = static_cast<std::int64_t>(figure) + by;
      return result > 0 ? static_cast<std::uint64_t>(result) : std::uint64_t{0};
    };
    hasher::FilesProgress shown = progress;
    shown.files_total = moved(shown.files_total, files_total_);
    shown.bytes_total = moved(shown.bytes_total, bytes_total_);
    shown.files_done = std::min(shown.files_total, moved(shown.files_done, files_done_));
    const auto right = static_cast<std::int64_t>(right_bytes_.load(std::memory_order_relaxed));
    shown.bytes_done = std::min(shown.bytes_total, moved(shown.bytes_done, bytes_done_ + right));
    on_progress_(shown);
  }

  std::uint64_t right_bytes_read() const { return right_bytes_.load(); }

 private:
  const hasher::FilesProgressCallback& on_progress_;
  std::atomic<std::uint64_t> right_bytes_{0};
  // What is added to the task's figures; negative for files it counts twice.
  std::int64_t files_total_ = 0;
  std::int64_t bytes_total_ = 0;
  std::int64_t files_done_ = 0;
  std::int64_t bytes_done_ = 0;
};

// A file's place in the task's rows: its listing index and its side.
std::size_t work_index(std::size_t listed, CompareSide side) {
  return listed * 2 + (side == CompareSide::right ? 1 : 0);
}

// The folder-relative path of a name that `folder` holds, or nullopt.
std::optional<std::string> inside(const std::string& folder, const std::string& absolute) {
  const std::string normal = std::filesystem::path(absolute).lexically_normal().native();
  const std::string prefix = folder == "/" ? folder : folder + "/";
  if (normal.size() > prefix.size() && normal.starts_with(prefix) && normal.back() != '/') {
    return normal.substr(prefix.size());
  }
  return std::nullopt;
}

// A list's name as the folder's files are named, or the absolute path it leads to elsewhere.
std::string name_from_folder(const std::string& folder, const std::string& list_folder,
                             const std::string& name) {
  const std::string where = name.starts_with('/') ? name : join_path(list_folder, name);
  if (auto found = inside(folder, where)) {
    return *found;
  }
  if (!name.starts_with('/')) {
    if (auto found = inside(folder, join_path(folder, name))) {
      return *found;
    }
  }
  return std::filesystem::path(where).lexically_normal().native();
}

// One comparison of folders, or of a folder and a list: the walks feed one many-files task, and
// every entry gets its verdict once the rows it waits for have come. Files on one side only are
// settled at the end, when every other one-sided file is hashed and moves can be told.
class CompareRun {
 public:
  CompareRun(CompareMode mode, const hasher::HashOptions& options, FolderDigests digests,
             const hasher::CancelToken& token, const CompareCallbacks& callbacks,
             const hasher::EngineSettings& settings)
      : every_digest_(digests == FolderDigests::every_file),
        token_(token),
        callbacks_(callbacks),
        settings_(settings),
        progress_(callbacks.on_progress) {
    out_.listing.mode = mode;
    out_.listing.options = options;
    for (const hasher::AlgorithmInfo& info : hasher::catalogue()) {
      if (options.is_selected(info.algorithm)) {
        columns_.push_back(Column{info.algorithm, stride_, info.digest_bytes});
        stride_ += info.digest_bytes;
      }
    }
  }

  FoldersCompared folders(const std::string& left, const std::string& right) {
    const auto start = Clock::now();
    out_.listing.left_root = normal_absolute(left);
    out_.listing.right_root = normal_absolute(right);
    run([&](hasher::FilesTask& task) {
      // The left side is listed first and hashed as the right walk meets its entries: a path on
      // both sides is one piece of work.
      const std::string roots[2] = {left, right};
      if (!hasher::walk_files(std::span(roots, 1), token_, out_.listing.left,
                              [&](const hasher::FileListing&) { task.keep_pace(); })) {
        return;
      }
      grow(CompareSide::left, out_.listing.left.files.size());
      std::size_t next_left = 0;
      const auto lefts_before = [&](const std::string* relative) {
        const auto& files = out_.listing.left.files;
        while (next_left < files.size() &&
               (relative == nullptr || files[next_left].relative < *relative)) {
          add_entry(task, ComparedEntry{next_left++, NO_ENTRY});
        }
      };
      const bool walked = hasher::walk_files(
          std::span(roots + 1, 1), token_, out_.listing.right,
          [&](const hasher::FileListing& listing) {
            const std::size_t index = listing.files.size() - 1;
            grow(CompareSide::right, listing.files.size());
            const std::string& relative = listing.files[index].relative;
            lefts_before(&relative);
            const auto& files = out_.listing.left.files;
            if (next_left < files.size() && files[next_left].relative == relative) {
              add_entry(task, ComparedEntry{next_left++, index});
            } else {
              add_entry(task, ComparedEntry{NO_ENTRY, index});
            }
          });
      if (walked) {
        lefts_before(nullptr);
      }
    });
    out_.summary.elapsed_ms = milliseconds_since(start);
    return std::move(out_);
  }

  FoldersCompared with_list(const std::string& folder, LoadedList loaded) {
    const auto start = Clock::now();
    out_.listing.left_root = normal_absolute(folder);
    out_.listing.right_root = loaded.path;
    out_.listing.list = std::move(loaded);
    run([&](hasher::FilesTask& task) {
      const std::string roots[1] = {folder};
      std::vector<std::size_t> order;  // list entries by name
      std::size_t next = 0;
      std::string skipped_name;  // the list itself, when the folder holds it
      bool named = false;
      const auto name_entries = [&](const std::string& base) {
        named = true;
        const LoadedList& list = out_.listing.list;
        std::vector<std::string>& names = out_.listing.list_names;
        names.reserve(list.list.entries.size());
        for (const ListEntry& entry : list.list.entries) {
          names.push_back(name_from_folder(base, list.folder, entry.path));
        }
        order.resize(names.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
          order[i] = i;
        }
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return names[a] < names[b]; });
        // A name listed twice is compared once, as first listed.
        for (std::size_t i = 1, kept = 0; i < order.size(); ++i) {
          if (names[order[i]] == names[order[kept]]) {
            names[order[i]].clear();
          } else {
            kept = i;
          }
        }
        std::erase_if(order, [&](std::size_t i) { return names[i].empty(); });
        skipped_name = inside(base, list.path).value_or(std::string());
      };
      const auto names_before = [&](const std::string* relative) {
        const std::vector<std::string>& names = out_.listing.list_names;
        while (next < order.size() && (relative == nullptr || names[order[next]] < *relative)) {
          add_entry(task, ComparedEntry{NO_ENTRY, order[next++]});
        }
      };
      const bool walked = hasher::walk_files(
          std::span(roots, 1), token_, out_.listing.left, [&](const hasher::FileListing& listing) {
            if (!named) {
              name_entries(listing.base);
            }
            const std::size_t index = listing.files.size() - 1;
            grow(CompareSide::left, listing.files.size());
            const std::string& relative = listing.files[index].relative;
            if (relative == skipped_name) {
              task.keep_pace();
              return;
            }
            names_before(&relative);
            const std::vector<std::string>& names = out_.listing.list_names;
            if (next < order.size() && names[order[next]] == relative) {
              add_entry(task, ComparedEntry{index, order[next++]});
            } else {
              add_entry(task, ComparedEntry{index, NO_ENTRY});
            }
          });
      if (walked) {
        if (!named) {
          name_entries(out_.listing.left.base);
        }
        names_before(nullptr);
      }
    });
    out_.summary.elapsed_ms = milliseconds_since(start);
    return std::move(out_);
  }

 private:
  enum class FileState : std::uint8_t { none, waiting, hashed, failed };

  struct Column {
    HashAlgorithm algorithm;
    std::size_t offset;  // in a file's digests
    std::size_t size;
  };

  // One side's files, by listing index.
  struct SideFiles {
    std::vector<FileState> state;
    std::vector<std::uint32_t> entry;
    // Where a hashed file's digests start in `digests`, `stride_` bytes each: only files that were
    // hashed take room.
    std::vector<std::uint32_t> slot;
    std::vector<std::uint8_t> digests;
    std::unordered_map<std::size_t, std::string> failures;
  };

  struct EntryWork {
    std::uint32_t pair = NO_PAIR;  // its reading side by side, when it has one
    std::uint8_t waiting = 0;      // rows still to come
    bool pair_settled = false;     // the pair's reading is over: a row of its files now is a digest
  };

  static constexpr std::uint32_t NO_PAIR = std::numeric_limits<std::uint32_t>::max();
  static constexpr std::uint32_t NO_INDEX = std::numeric_limits<std::uint32_t>::max();

  template <class Walks>
  void run(Walks&& walks) {
    hasher::FilesTaskCallbacks task_callbacks;
    task_callbacks.before_rows = [this] { announce(false); };
    task_callbacks.on_rows = [this](std::vector<hasher::FileRow>&& rows) {
      take_rows(std::move(rows));
    };
    task_callbacks.on_progress = [this](const hasher::FilesProgress& progress) {
      progress_.send(progress);
    };
    hasher::FilesTask task(token_, std::move(task_callbacks), settings_);
    task_ = &task;
    walks(task);
    const hasher::FilesSummary done = task.finish();
    task_ = nullptr;
    out_.summary.partial = done.partial || token_.is_cancelled();
    if (!out_.summary.partial) {
      settle_one_sided();
    }
    announce(true);
    out_.summary.bytes = done.bytes + progress_.right_bytes_read();
    out_.summary.counts.not_compared = out_.listing.entries.size() - decided_;
  }

  void grow(CompareSide side, std::size_t files) {
    SideFiles& own = side_files(side);
    own.state.resize(files, FileState::none);
    own.entry.resize(files, NO_INDEX);
    own.slot.resize(files, NO_INDEX);
  }

  SideFiles& side_files(CompareSide side) {
    return side == CompareSide::left ? left_files_ : right_files_;
  }

  const hasher::ListedFile* listed(CompareSide side, std::size_t index) const {
    if (index == NO_ENTRY) {
      return nullptr;
    }
    if (side == CompareSide::left) {
      return &out_.listing.left.files[index];
    }
    if (out_.listing.mode == CompareMode::folders) {
      return &out_.listing.right.files[index];
    }
    return nullptr;
  }

  static bool queued(const hasher::ListedFile* file) {
    return file != nullptr && file->state == hasher::ListedState::queued;
  }

  const hasher::FileListing& listing_of(CompareSide side) const {
    return side == CompareSide::left ? out_.listing.left : out_.listing.right;
  }

  void add_entry(hasher::FilesTask& task, ComparedEntry entry) {
    const std::size_t index = out_.listing.entries.size();
    out_.listing.entries.push_back(entry);
    work_.emplace_back();
    EntryWork& work = work_.back();
    const hasher::ListedFile* left = listed(CompareSide::left, entry.left);
    const hasher::ListedFile* right = listed(CompareSide::right, entry.right);
    // A row may come back within add(): everything its entry holds is set before.
    if (queued(left) && queued(right) && left->size == right->size) {
      // Two files of one size are read side by side: the right one is hashed only if they differ.
      if (pairs_.empty()) {
        pair_shared_.right_base = out_.listing.right.base;
      }
      pairs_.emplace_back(pair_shared_, right->relative);
      work.pair = static_cast<std::uint32_t>(pairs_.size() - 1);
      progress_.pair_added(right->size);
      hash_later(index, CompareSide::right);
      // Read with nothing selected unless every digest is wanted: bytes found equal need none.
      hash(task, index, CompareSide::left,
           every_digest_ ? out_.listing.options : hasher::HashOptions{}, pairs_.back().boundary());
      return;
    }
    const bool hash_left = queued(left);
    const bool hash_right = queued(right);
    if (hash_left) {
      hash(task, index, CompareSide::left, out_.listing.options, {});
    }
    if (hash_right) {
      hash(task, index, CompareSide::right, out_.listing.options, {});
    }
    if (!hash_left && !hash_right) {
      decide(index);
      task.keep_pace();
    }
  }

  void hash(hasher::FilesTask& task, std::size_t entry, CompareSide side,
            const hasher::HashOptions& options, hasher::ReadFunction read) {
    const ComparedEntry& where = out_.listing.entries[entry];
    const std::size_t index = side == CompareSide::left ? where.left : where.right;
    const hasher::FileListing& listing = listing_of(side);
    const hasher::ListedFile& file = listing.files[index];
    SideFiles& own = side_files(side);
    own.state[index] = FileState::waiting;
    own.entry[index] = static_cast<std::uint32_t>(entry);
    ++work_[entry].waiting;
    hasher::FileWork work{work_index(index, side), join_path(listing.base, file.relative),
                          file.size, options, file.identity};
    work.read = std::move(read);
    task.add(std::move(work));
  }

  // The right file of a pair: its row is the left one's, unless they differ.
  void hash_later(std::size_t entry, CompareSide side) {
    const std::size_t index = out_.listing.entries[entry].right;
    SideFiles& own = side_files(side);
    own.state[index] = FileState::waiting;
    own.entry[index] = static_cast<std::uint32_t>(entry);
  }

  void take_rows(std::vector<hasher::FileRow>&& rows) {
    for (hasher::FileRow& row : rows) {
      std::size_t index = 0;
      bool hashed = false;
      if (auto* done = std::get_if<hasher::FileHashed>(&row)) {
        index = done->index;
        hashed = true;
      } else {
        index = std::get<hasher::FileFailed>(row).index;
      }
      const CompareSide side = index % 2 == 0 ? CompareSide::left : CompareSide::right;
      const std::size_t listed_index = index / 2;
      SideFiles& own = side_files(side);
      const std::size_t entry = own.entry[listed_index];
      if (hashed) {
        const std::vector<std::string>& digests = std::get<hasher::FileHashed>(row).digests;
        // Read side by side with nothing selected: no digest to keep.
        own.state[listed_index] = digests.empty() ? FileState::none : FileState::hashed;
        store(own, listed_index, digests);
      } else {
        own.state[listed_index] = FileState::failed;
        own.failures[listed_index] = std::move(std::get<hasher::FileFailed>(row).reason);
      }
      EntryWork& work = work_[entry];
      --work.waiting;
      if (work.pair != NO_PAIR && side == CompareSide::left && !work.pair_settled) {
        settle_pair(entry, hashed);
      }
      if (work.waiting == 0) {
        decide(entry);
      }
    }
    deliver();
  }

  void settle_pair(std::size_t entry, bool left_hashed) {
    work_[entry].pair_settled = true;
    SideBySide& pair = pairs_[work_[entry].pair];
    const std::size_t right = out_.listing.entries[entry].right;
    const std::size_t left = out_.listing.entries[entry].left;
    const std::uint64_t right_size = out_.listing.right.files[right].size;
    switch (pair.settle(left_hashed)) {
      case SideBySide::Found::same:
        // The right file's bytes are the left one's, and so is its digest when it was computed.
        if (left_files_.state[left] == FileState::hashed) {
          right_files_.state[right] = FileState::hashed;
          const auto from =
              left_files_.digests.begin() + static_cast<std::ptrdiff_t>(left_files_.slot[left]);
          right_files_.slot[right] = static_cast<std::uint32_t>(right_files_.digests.size());
          right_files_.digests.insert(right_files_.digests.end(), from,
                                      from + static_cast<std::ptrdiff_t>(stride_));
        }
        progress_.pair_done();
        break;
      case SideBySide::Found::right_failed:
        right_files_.state[right] = FileState::failed;
        right_files_.failures[right] = pair.reason();
        progress_.pair_done();
        break;
      case SideBySide::Found::different:
        // Both digests are told of files that differ: each is hashed on its own now (the left
        // one again when it was only read).
        if (left_hashed && task_ != nullptr && !token_.is_cancelled()) {
          progress_.pair_handed_back(right_size, pair.compared());
          hash(*task_, entry, CompareSide::right, out_.listing.options, {});
          if (left_files_.state[left] != FileState::hashed) {
            progress_.left_read_again(out_.listing.left.files[left].size, pair.left_read());
            hash(*task_, entry, CompareSide::left, out_.listing.options, {});
          }
          return;
        }
        break;
      case SideBySide::Found::comparing:
        break;  // the left file failed before its end
    }
    if (right_files_.state[right] == FileState::waiting) {
      right_files_.state[right] = FileState::none;
    }
  }

  void store(SideFiles& own, std::size_t index, const std::vector<std::string>& digests) {
    if (digests.empty()) {
      return;
    }
    own.slot[index] = static_cast<std::uint32_t>(own.digests.size());
    own.digests.resize(own.digests.size() + stride_);
    std::uint8_t* at = own.digests.data() + own.slot[index];
    static const std::string NONE;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      put_digest(i < digests.size() ? digests[i] : NONE, at + columns_[i].offset, columns_[i].size);
    }
  }

  const std::uint8_t* digest(const SideFiles& own, std::size_t index, const Column& column) const {
    return own.digests.data() + own.slot[index] + column.offset;
  }

  std::string digest_text(const SideFiles& own, std::size_t index, const Column& column) const {
    return hex_of(digest(own, index, column), column.size);
  }

  const Column* column_of(HashAlgorithm algorithm) const {
    for (const Column& column : columns_) {
      if (column.algorithm == algorithm) {
        return &column;
      }
    }
    return nullptr;
  }

  // A side's reason to be no file to compare, when it has one: it could not be examined or read.
  bool side_failure(CompareSide side, std::size_t index, ComparedRow& row) const {
    if (index == NO_ENTRY) {
      return false;
    }
    const hasher::ListedFile* file = listed(side, index);
    const SideFiles& own = side == CompareSide::left ? left_files_ : right_files_;
    if (file != nullptr && file->state == hasher::ListedState::failed) {
      row.reason = file->reason;
    } else if (own.state.size() > index && own.state[index] == FileState::failed) {
      row.reason = own.failures.at(index);
    } else {
      return false;
    }
    row.verdict = CompareVerdict::failed;
    row.side = side;
    return true;
  }

  bool side_skipped(CompareSide side, std::size_t index, ComparedRow& row) const {
    const hasher::ListedFile* file = listed(side, index);
    if (file == nullptr || file->state != hasher::ListedState::skipped) {
      return false;
    }
    row.verdict = CompareVerdict::skipped;
    row.side = side;
    row.reason = file->reason;
    return true;
  }

  bool is_hashed(CompareSide side, std::size_t index) const {
    const SideFiles& own = side == CompareSide::left ? left_files_ : right_files_;
    return index != NO_ENTRY && own.state.size() > index && own.state[index] == FileState::hashed;
  }

  void decide(std::size_t entry) {
    const ComparedEntry& where = out_.listing.entries[entry];
    ComparedRow row;
    row.entry = entry;
    row.algorithm = columns_.empty() ? HashAlgorithm::blake3 : columns_.front().algorithm;
    if (out_.listing.mode == CompareMode::list) {
      decide_listed(where, row);
      return;
    }
    const Column& column = columns_.front();
    if (is_hashed(CompareSide::left, where.left)) {
      row.left_digest = digest_text(left_files_, where.left, column);
    }
    if (is_hashed(CompareSide::right, where.right)) {
      row.right_digest = digest_text(right_files_, where.right, column);
    }
    if (side_failure(CompareSide::left, where.left, row) ||
        side_failure(CompareSide::right, where.right, row) ||
        side_skipped(CompareSide::left, where.left, row) ||
        side_skipped(CompareSide::right, where.right, row)) {
      emit(std::move(row));
      return;
    }
    if (where.left == NO_ENTRY || where.right == NO_ENTRY) {
      one_sided_.push_back(entry);
      return;
    }
    const EntryWork& work = work_[entry];
    if (work.pair != NO_PAIR && pairs_[work.pair].found() == SideBySide::Found::same) {
      row.verdict = CompareVerdict::same;
    } else {
      // Files of other sizes, or read side by side until they differed.
      row.verdict = CompareVerdict::different;
      if (work.pair != NO_PAIR) {
        row.first_difference = pairs_[work.pair].first_difference();
      }
    }
    emit(std::move(row));
  }

  // A folder's file and the list's entry of its name: same when one of the algorithms the entry
  // may be of gives its digest.
  void decide_listed(const ComparedEntry& where, ComparedRow& row) {
    if (side_failure(CompareSide::left, where.left, row) ||
        side_skipped(CompareSide::left, where.left, row)) {
      emit(std::move(row));
      return;
    }
    if (where.left == NO_ENTRY || where.right == NO_ENTRY) {
      one_sided_.push_back(row.entry);
      return;
    }
    const ListEntry& listed = out_.listing.list.list.entries[where.right];
    row.right_digest = listed.expected;
    row.verdict = CompareVerdict::different;
    row.algorithm = listed.candidates.front();
    for (const HashAlgorithm candidate : listed.candidates) {
      const Column* column = column_of(candidate);
      if (column == nullptr) {
        continue;
      }
      std::string actual = digest_text(left_files_, where.left, *column);
      if (actual == listed.expected) {
        row.verdict = CompareVerdict::same;
        row.algorithm = candidate;
        row.left_digest = std::move(actual);
        break;
      }
      if (candidate == row.algorithm) {
        row.left_digest = std::move(actual);
      }
    }
    emit(std::move(row));
  }

  // The files on one side only, once every file is hashed: a content found under another name
  // that is on the other side only has moved there; the rest are only on their side.
  void settle_one_sided() {
    if (out_.listing.mode == CompareMode::list) {
      settle_one_sided_with_list();
    } else {
      settle_one_sided_folders();
    }
    one_sided_.clear();
  }

  void settle_one_sided_folders() {
    const Column& column = columns_.front();

    struct Held {
      std::uint64_t size;
      const std::uint8_t* digest;
      std::size_t entry;
    };

    std::vector<Held> sides[2];
    for (const std::size_t entry : one_sided_) {
      const ComparedEntry& where = out_.listing.entries[entry];
      const bool left = where.left != NO_ENTRY;
      const SideFiles& own = left ? left_files_ : right_files_;
      const std::size_t index = left ? where.left : where.right;
      const std::uint64_t size = (left ? out_.listing.left : out_.listing.right).files[index].size;
      sides[left ? 0 : 1].push_back(Held{size, digest(own, index, column), entry});
    }
    const auto before = [&](const Held& a, const Held& b) {
      if (a.size != b.size) {
        return a.size < b.size;
      }
      const int order = std::memcmp(a.digest, b.digest, column.size);
      return order != 0 ? order < 0 : a.entry < b.entry;
    };
    for (auto& held : sides) {
      std::sort(held.begin(), held.end(), before);
    }
    const auto same_content = [&](const Held& a, const Held& b) {
      return a.size == b.size && std::memcmp(a.digest, b.digest, column.size) == 0;
    };
    std::unordered_map<std::size_t, std::size_t> moved;
    std::size_t r = 0;
    for (const Held& left : sides[0]) {
      while (r < sides[1].size() && before(sides[1][r], left) && !same_content(sides[1][r], left)) {
        ++r;
      }
      if (r < sides[1].size() && same_content(sides[1][r], left)) {
        moved[left.entry] = sides[1][r].entry;
        moved[sides[1][r].entry] = left.entry;
        ++r;
      }
    }
    std::sort(one_sided_.begin(), one_sided_.end());
    for (const std::size_t entry : one_sided_) {
      const ComparedEntry& where = out_.listing.entries[entry];
      const bool left = where.left != NO_ENTRY;
      ComparedRow row;
      row.entry = entry;
      row.algorithm = column.algorithm;
      (left ? row.left_digest : row.right_digest) =
          digest_text(left ? left_files_ : right_files_, left ? where.left : where.right, column);
      row.side = left ? CompareSide::left : CompareSide::right;
      if (const auto found = moved.find(entry); found != moved.end()) {
        row.verdict = CompareVerdict::moved;
        row.other = found->second;
      } else {
        row.verdict = left ? CompareVerdict::only_left : CompareVerdict::only_right;
      }
      emit(std::move(row));
    }
  }

  void settle_one_sided_with_list() {
    const std::vector<ListEntry>& entries = out_.listing.list.list.entries;
    // The list's entries with no file of their name, by algorithm and digest, in list order.
    std::unordered_map<std::string, std::vector<std::size_t>> missing;
    std::sort(one_sided_.begin(), one_sided_.end());
    for (const std::size_t entry : one_sided_) {
      const ComparedEntry& where = out_.listing.entries[entry];
      if (where.left != NO_ENTRY) {
        continue;
      }
      const ListEntry& listed = entries[where.right];
      for (const HashAlgorithm candidate : listed.candidates) {
        missing[std::string(1, static_cast<char>(candidate)) + listed.expected].push_back(entry);
      }
    }
    std::unordered_map<std::size_t, std::pair<std::size_t, HashAlgorithm>> moved;
    for (const std::size_t entry : one_sided_) {
      const ComparedEntry& where = out_.listing.entries[entry];
      if (where.left == NO_ENTRY) {
        continue;
      }
      for (const Column& column : columns_) {
        const auto found = missing.find(std::string(1, static_cast<char>(column.algorithm)) +
                                        digest_text(left_files_, where.left, column));
        if (found == missing.end()) {
          continue;
        }
        auto& candidates = found->second;
        const auto free = std::find_if(candidates.begin(), candidates.end(),
                                       [&](std::size_t e) { return !moved.contains(e); });
        if (free != candidates.end()) {
          moved[entry] = {*free, column.algorithm};
          moved[*free] = {entry, column.algorithm};
          break;
        }
      }
    }
    for (const std::size_t entry : one_sided_) {
      const ComparedEntry& where = out_.listing.entries[entry];
      ComparedRow row;
      row.entry = entry;
      const auto found = moved.find(entry);
      if (where.left != NO_ENTRY) {
        row.side = CompareSide::left;
        row.algorithm = found != moved.end() ? found->second.second : columns_.front().algorithm;
        row.left_digest = digest_text(left_files_, where.left, *column_of(row.algorithm));
        row.verdict = CompareVerdict::only_left;
      } else {
        const ListEntry& listed = entries[where.right];
        row.side = CompareSide::right;
        row.algorithm = found != moved.end() ? found->second.second : listed.candidates.front();
        row.right_digest = listed.expected;
        row.verdict = CompareVerdict::only_right;
      }
      if (found != moved.end()) {
        row.verdict = CompareVerdict::moved;
        row.other = found->second.first;
      }
      emit(std::move(row));
    }
  }

  void emit(ComparedRow row) {
    CompareCounts& counts = out_.summary.counts;
    switch (row.verdict) {
      case CompareVerdict::same:
        ++counts.same;
        break;
      case CompareVerdict::different:
        ++counts.different;
        break;
      case CompareVerdict::only_left:
        ++counts.only_left;
        break;
      case CompareVerdict::only_right:
        ++counts.only_right;
        break;
      case CompareVerdict::moved:
        // Each move has an entry on both sides: it counts once, with its left one.
        counts.moved += row.side == CompareSide::left ? 1 : 0;
        break;
      case CompareVerdict::failed:
        ++counts.failed;
        break;
      case CompareVerdict::skipped:
        ++counts.skipped;
        break;
    }
    ++decided_;
    rows_.push_back(std::move(row));
  }

  // The entries new since the last time, then the rows decided meanwhile: a row never comes
  // before its entry. The last call announces an empty comparison too.
  void announce(bool last) {
    const std::size_t total = out_.listing.entries.size();
    if ((total > announced_ || (last && !announced_once_)) && callbacks_.on_listed) {
      const std::size_t offset = announced_;
      announced_once_ = true;
      call([&] { callbacks_.on_listed(out_.listing, offset, total - offset); });
    }
    announced_ = total;
    deliver();
  }

  void deliver() {
    if (rows_.empty()) {
      return;
    }
    if (callbacks_.on_rows) {
      call([&] { callbacks_.on_rows(std::exchange(rows_, {})); });
    }
    rows_.clear();
  }

  const bool every_digest_;
  const hasher::CancelToken& token_;
  const CompareCallbacks& callbacks_;
  const hasher::EngineSettings& settings_;
  BothSides progress_;
  SideBySide::Shared pair_shared_{{}, false, settings_.read, progress_.right_bytes()};
  std::vector<Column> columns_;
  std::size_t stride_ = 0;

  FoldersCompared out_;
  SideFiles left_files_;
  SideFiles right_files_;
  std::vector<EntryWork> work_;  // by entry
  // Read by the engine's threads through their boundaries: a deque keeps each where it is while
  // more are added.
  std::deque<SideBySide> pairs_;
  std::vector<std::size_t> one_sided_;  // entries on one side only, hashed, waiting for the end
  std::vector<ComparedRow> rows_;       // decided, not yet delivered
  std::size_t decided_ = 0;
  std::size_t announced_ = 0;
  bool announced_once_ = false;
  hasher::FilesTask* task_ = nullptr;
};

}  // namespace

Result<ComparePlan> plan_comparison(const std::string& left, const std::string& right) {
  const PathInfo sides[2] = {examine_path(left), examine_path(right)};
  const bool folder[2] = {sides[0].kind == PathKind::folder, sides[1].kind == PathKind::folder};
  if (folder[0] && folder[1]) {
    return ComparePlan{CompareMode::folders, left, right};
  }
  if (!folder[0] && !folder[1]) {
    return ComparePlan{CompareMode::files, left, right};
  }
  const int other = folder[0] ? 1 : 0;
  const std::string& path = other == 1 ? right : left;
  if (sides[other].kind != PathKind::regular_file) {
    const std::string why =
        sides[other].kind == PathKind::missing || sides[other].kind == PathKind::unreadable
            ? os_error_text(sides[other].error)
            : std::string("Not a regular file");
    return fail("A folder is compared with a folder or a checksum list, and " + display_path(path) +
                " is neither: " + why);
  }
  return ComparePlan{CompareMode::list, other == 1 ? left : right, path};
}

FilesCompared compare_files(const std::string& left, const std::string& right,
                            hasher::HashAlgorithm algorithm, const hasher::CancelToken& token,
                            const hasher::FilesProgressCallback& on_progress,
                            const hasher::EngineSettings& settings) {
  const auto start = Clock::now();
  FilesCompared out;
  out.algorithm = algorithm;
  const PathInfo sides[2] = {examine_path(left), examine_path(right)};
  out.left_size = sides[0].size;
  out.right_size = sides[1].size;
  for (const CompareSide side : {CompareSide::left, CompareSide::right}) {
    if (auto problem = not_a_file(sides[side == CompareSide::left ? 0 : 1])) {
      out.side = side;
      out.reason = std::move(*problem);
      out.elapsed_ms = milliseconds_since(start);
      return out;
    }
  }

  BothSides progress(on_progress);
  const SideBySide::Shared shared{{}, true, settings.read, progress.right_bytes()};
  SideBySide pair(shared, right);
  std::optional<hasher::FileRow> row;
  hasher::FilesTaskCallbacks callbacks;
  callbacks.on_rows = [&row](std::vector<hasher::FileRow>&& rows) {
    if (!rows.empty()) {
      row = std::move(rows.front());
    }
  };
  callbacks.on_progress = [&progress](const hasher::FilesProgress& message) {
    progress.send(message);
  };
  {
    hasher::FilesTask task(token, std::move(callbacks), settings);
    task.set_totals(1, out.left_size);
    progress.pair_added(out.right_size);
    task.add(hasher::FileWork{0, left, out.left_size, hasher::HashOptions().select(algorithm),
                              pair.boundary()});
    task.finish();
  }
  out.bytes = pair.left_read() + progress.right_bytes_read();
  out.elapsed_ms = milliseconds_since(start);
  const auto* hashed = row ? std::get_if<hasher::FileHashed>(&*row) : nullptr;
  const SideBySide::Found found = pair.settle(hashed != nullptr);
  if (found == SideBySide::Found::different) {
    out.verdict = FilesVerdict::different;
    out.first_difference = pair.first_difference();
  } else if (found == SideBySide::Found::right_failed) {
    out.side = CompareSide::right;
    out.reason = pair.reason();
  } else if (token.is_cancelled() || !row) {
    out.partial = true;
  } else if (const auto* failed = std::get_if<hasher::FileFailed>(&*row)) {
    out.side = CompareSide::left;
    out.reason = failed->reason;
  } else if (found == SideBySide::Found::same && hashed != nullptr && !hashed->digests.empty()) {
    out.verdict = FilesVerdict::identical;
    out.digest = hashed->digests.front();
  } else {
    out.partial = true;
  }
  return out;
}

const std::string& compared_path(const CompareListing& listing, const ComparedEntry& entry) {
  if (entry.left != NO_ENTRY) {
    return listing.left.files[entry.left].relative;
  }
  if (listing.mode == CompareMode::folders) {
    return listing.right.files[entry.right].relative;
  }
  return listing.list_names[entry.right];
}

FoldersCompared compare_folders(const std::string& left, const std::string& right,
                                hasher::HashAlgorithm algorithm, FolderDigests digests,
                                const hasher::CancelToken& token, const CompareCallbacks& callbacks,
                                const hasher::EngineSettings& settings) {
  CompareRun run(CompareMode::folders, hasher::HashOptions().select(algorithm), digests, token,
                 callbacks, settings);
  return run.folders(left, right);
}

Result<FoldersCompared> compare_with_list(const std::string& folder, const std::string& list_path,
                                          const hasher::CancelToken& token,
                                          const CompareCallbacks& callbacks,
                                          const hasher::EngineSettings& settings) {
  auto read = load_checksum_list(list_path, token);
  if (!read) {
    return fail(read.error());
  }
  if (!*read) {
    // Cancelled while the list was parsed: nothing was compared.
    FoldersCompared cancelled;
    cancelled.summary.partial = true;
    if (callbacks.on_listed) {
      callbacks.on_listed(cancelled.listing, 0, 0);
    }
    return cancelled;
  }
  auto& loaded = *read;
  if (loaded->list.entries.empty()) {
    return fail(display_path(loaded->path) + " is no checksum list: it names no file");
  }
  loaded->path = normal_absolute(loaded->path);
  hasher::HashOptions options;
  for (const ListEntry& entry : loaded->list.entries) {
    for (const HashAlgorithm candidate : entry.candidates) {
      options.select(candidate);
    }
  }
  CompareRun run(CompareMode::list, options, FolderDigests::every_file, token, callbacks, settings);
  return run.with_list(folder, std::move(*loaded));
}

}  // namespace tarnvell::core
