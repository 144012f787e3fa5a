// The walk behind list_files: each folder is read through its own descriptor (openat, examine_at),
// so an entry renamed or swapped during the walk is examined where it was found and a link swapped
// in for a folder is never entered. The walk keeps its own stack of folders rather than recursing,
// and holds only the deepest few open: a tree thousands of levels deep costs neither the thread's
// stack nor the process's descriptors.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <utility>

#include "hasher/file_list.h"
#include "tarnvell/file_system.h"
#include "tarnvell/os_error.h"

namespace tarnvell::hasher {
namespace {

// Folders held open at once, the deepest of the walk; one above them is opened again, through
// "..", once the walk comes back up to it.
constexpr std::size_t OPEN_FOLDERS = 16;
// Entries of one folder read between two looks at a cancel.
constexpr std::size_t ENTRIES_BETWEEN_LOOKS = 4096;
// Nothing longer opens by its path; the hashing opens every file by its path.
constexpr std::size_t LONGEST_PATH = PATH_MAX - 1;

constexpr const char* TOO_DEEP_TEXT =
    "Nested too deeply: its path would pass the 4095 bytes a path may have";
constexpr const char* FOLDER_MOVED_TEXT = "Folder cannot be read: it was moved while it was read";

struct Examined {
  ListedState state = ListedState::queued;
  SkipKind skip = SkipKind::none;
  bool folder = false;  // a real folder (not a link to one): walked
  std::uint64_t size = 0;
  std::string reason;
  FileIdentity identity;  // a regular file's
};

SkipKind skip_kind_of(SpecialKind special) {
  switch (special) {
    case SpecialKind::fifo:
      return SkipKind::fifo;
    case SpecialKind::socket:
      return SkipKind::socket;
    case SpecialKind::character_device:
      return SkipKind::character_device;
    case SpecialKind::block_device:
      return SkipKind::block_device;
    case SpecialKind::none:
    case SpecialKind::other:
      break;
  }
  return SkipKind::other;
}

Examined failed(int error) {
  Examined out;
  out.state = ListedState::failed;
  out.reason = os_error_text(error);
  return out;
}

// What the walk makes of an examined entry, links followed. `chosen`: an item the user chose is
// taken as it is named, so a chosen link to a folder is walked; inside folders one is skipped, so
// that links cannot make loops.
Examined listed_as(const PathInfo& info, bool chosen) {
  Examined out;
  switch (info.kind) {
    case PathKind::regular_file:
      out.size = info.size;
      out.identity = info.identity;
      return out;
    case PathKind::folder:
      if (chosen || !info.through_link) {
        out.folder = true;
        return out;
      }
      out.skip = SkipKind::folder_link;
      break;
    case PathKind::special:
      out.skip = skip_kind_of(info.special);
      break;
    case PathKind::link:
      out.skip = SkipKind::other;
      break;
    case PathKind::missing:
    case PathKind::unreadable:
      return failed(info.error);
  }
  out.state = ListedState::skipped;
  out.reason = std::string(skip_reason_text(out.skip));
  return out;
}

struct Child {
  std::string key;  // the name, with '/' after a folder's: sorting keys gives byte order of paths
  std::string name;
  Examined examined;
};

// A folder on the walk's stack: its entries, read at once and sorted, and the next to visit.
struct Frame {
  DIR* dir = nullptr;  // null once closed to spare descriptors, or when it could not be opened
  FileIdentity identity;
  std::vector<Child> children;
  std::size_t next = 0;
  std::size_t prefix_size = 0;  // its entries' relative paths start with this much of the prefix
  int lost = 0;                 // why the folder could not be opened again: errno, or -1 moved
};

class Walker {
 public:
  Walker(const CancelToken& token, FileListing& listing, const ListedCallback& on_entry)
      : token_(token), listing_(listing), on_entry_(on_entry) {}

  Walker(const Walker&) = delete;
  Walker& operator=(const Walker&) = delete;

  ~Walker() { close_all(); }

  bool cancelled() const { return cancelled_; }

  // Lists everything in the open folder `fd` (taken over and closed) under `prefix`, depth first
  // in byte order of the paths.
  void walk(int fd, const std::string& prefix) {
    prefix_ = prefix;
    enter(fd);
    while (!stack_.empty() && !cancelled_) {
      Frame& frame = stack_.back();
      if (frame.next == frame.children.size()) {
        leave();
        continue;
      }
      if (token_.is_cancelled()) {
        cancelled_ = true;
        break;
      }
      Child& child = frame.children[frame.next++];
      prefix_.resize(frame.prefix_size);
      if (!child.examined.folder) {
        add(prefix_ + child.name, std::move(child.examined));
        continue;
      }
      // Nothing inside could be opened: not even a name of one byte fits after it.
      if (listing_.base.size() + 1 + prefix_.size() + child.key.size() >= LONGEST_PATH) {
        add(prefix_ + child.key, too_deep());
        continue;
      }
      if (frame.dir == nullptr) {
        // Listed with its '/' so the list stays in byte order and reads as a folder.
        add(prefix_ + child.key, frame.lost < 0 ? moved() : folder_failure(frame.lost));
        continue;
      }
      const int sub = ::openat(::dirfd(frame.dir), child.name.c_str(),
                               O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
      if (sub < 0) {
        add(prefix_ + child.key, folder_failure(errno));
        continue;
      }
      prefix_ += child.key;
      enter(sub);
    }
    close_all();
  }

  void add(std::string relative, Examined examined) {
    if (listing_.base.size() + 1 + relative.size() > LONGEST_PATH) {
      examined = too_deep();
    }
    listing_.files.push_back(ListedFile{std::move(relative), examined.size, examined.state,
                                        examined.skip, std::move(examined.reason),
                                        examined.identity});
    if (on_entry_) {
      on_entry_(listing_);
    }
  }

  static Examined folder_failure(int error) {
    Examined out = failed(error);
    out.reason = "Folder cannot be read: " + out.reason;
    return out;
  }

 private:
  static Examined too_deep() {
    Examined out;
    out.state = ListedState::failed;
    out.reason = TOO_DEEP_TEXT;
    return out;
  }

  static Examined moved() {
    Examined out;
    out.state = ListedState::failed;
    out.reason = FOLDER_MOVED_TEXT;
    return out;
  }

  // Reads the open folder `fd` (taken over) and puts it on the stack; a folder that cannot be
  // read lists nothing, as its entries cannot be known.
  void enter(int fd) {
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
      ::close(fd);
      return;
    }
    Frame frame;
    frame.dir = dir;
    frame.identity = examine_open(fd).identity;
    frame.prefix_size = prefix_.size();
    frame.children = read_children(dir);
    std::sort(frame.children.begin(), frame.children.end(),
              [](const Child& a, const Child& b) { return a.key < b.key; });
    stack_.push_back(std::move(frame));
    if (stack_.size() > OPEN_FOLDERS) {
      close(stack_[stack_.size() - OPEN_FOLDERS - 1]);
    }
  }

  // Done with the deepest folder: the one above it is opened again if it was closed, from the one
  // left through "..", and only if it is still the folder it was.
  void leave() {
    Frame done = std::move(stack_.back());
    stack_.pop_back();
    if (!stack_.empty() && stack_.back().dir == nullptr && stack_.back().lost == 0) {
      Frame& above = stack_.back();
      above.lost = -1;
      const int fd =
          done.dir == nullptr
              ? -1
              : ::openat(::dirfd(done.dir), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
      if (fd >= 0 && examine_open(fd).identity == above.identity) {
        above.dir = ::fdopendir(fd);
        above.lost = above.dir == nullptr ? errno : 0;
        if (above.dir == nullptr) {
          ::close(fd);
        }
      } else if (fd >= 0) {
        ::close(fd);
      }
    }
    close(done);
  }

  static void close(Frame& frame) {
    if (frame.dir != nullptr) {
      ::closedir(frame.dir);
      frame.dir = nullptr;
    }
  }

  void close_all() {
    for (Frame& frame : stack_) {
      close(frame);
    }
    stack_.clear();
  }

  std::vector<Child> read_children(DIR* dir) {
    std::vector<Child> children;
    for (std::size_t read = 1;; ++read) {
      if (read % ENTRIES_BETWEEN_LOOKS == 0 && token_.is_cancelled()) {
        cancelled_ = true;
        break;
      }
      errno = 0;
      const dirent* entry = ::readdir(dir);
      if (entry == nullptr) {
        break;
      }
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") {
        continue;
      }
      Examined examined = listed_as(examine_at(::dirfd(dir), entry->d_name), false);
      std::string key(name);
      if (examined.folder) {
        key.push_back('/');
      }
      children.push_back(Child{std::move(key), std::string(name), std::move(examined)});
    }
    return children;
  }

  const CancelToken& token_;
  FileListing& listing_;
  const ListedCallback& on_entry_;
  std::vector<Frame> stack_;
  // The relative path of the folder being read, with its '/': one string for the whole walk, so
  // a deep tree costs no copy of a long path per level.
  std::string prefix_;
  bool cancelled_ = false;
};

std::string strip_trailing_slashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') {
    path.pop_back();
  }
  return path;
}

std::string normal_absolute(const std::string& root) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(root, error);
  if (error) {
    absolute = root;
  }
  return strip_trailing_slashes(absolute.lexically_normal().native());
}

std::string parent_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The deepest folder that holds both: compared a whole component at a time.
std::string common_folder(const std::string& a, const std::string& b) {
  std::size_t shared = 0;
  std::size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) {
    ++at;
    const bool a_ends = at == a.size() || a[at] == '/';
    const bool b_ends = at == b.size() || b[at] == '/';
    if (a_ends && b_ends) {
      shared = at;
    }
  }
  if (a.size() == b.size() && at == a.size()) {
    return a;
  }
  return shared == 0 ? "/" : a.substr(0, shared);
}

std::string relative_to(const std::string& base, const std::string& path) {
  if (path == base) {
    return {};
  }
  return path.substr(base == "/" ? 1 : base.size() + 1);
}

struct Root {
  std::string path;
  std::string relative;
  std::string key;
  Examined examined;
};

}  // namespace

std::string_view skip_reason_text(SkipKind kind) noexcept {
  switch (kind) {
    case SkipKind::none:
      return "";
    case SkipKind::folder_link:
      return "Link to a folder, not followed";
    case SkipKind::fifo:
      return "Named pipe";
    case SkipKind::socket:
      return "Socket";
    case SkipKind::character_device:
      return "Character device";
    case SkipKind::block_device:
      return "Block device";
    case SkipKind::other:
      return "Not a regular file";
  }
  return "Not a regular file";
}

std::string listed_path(const FileListing& listing, const ListedFile& file) {
  return join_path(listing.base, file.relative);
}

ListOutcome list_files(std::span<const std::string> roots, const CancelToken& token) {
  FileListing listing;
  if (!walk_files(roots, token, listing, {})) {
    return Cancelled{};
  }
  return listing;
}

bool walk_files(std::span<const std::string> roots, const CancelToken& token, FileListing& listing,
                const ListedCallback& on_entry) {
  std::vector<Root> chosen;
  for (const std::string& root : roots) {
    if (root.empty()) {
      continue;
    }
    std::string path = normal_absolute(root);
    if (std::any_of(chosen.begin(), chosen.end(), [&](const Root& r) { return r.path == path; })) {
      continue;
    }

    Examined examined = listed_as(examine_path(path), true);
    chosen.push_back(Root{std::move(path), {}, {}, std::move(examined)});
  }

  // An item inside another chosen folder is listed once, by that folder's walk, and does not
  // move the base.
  std::vector<Root> outermost;
  for (const Root& inner : chosen) {
    const bool inside = std::any_of(chosen.begin(), chosen.end(), [&](const Root& outer) {
      return outer.examined.folder && &outer != &inner &&
             inner.path.starts_with(outer.path == "/" ? outer.path : outer.path + "/");
    });
    if (!inside) {
      outermost.push_back(inner);
    }
  }
  chosen = std::move(outermost);

  listing.files.clear();
  if (chosen.empty()) {
    // assign(1, '/'): GCC 12 misreads assigning the literal here as an overlapping copy.
    listing.base.assign(1, '/');
    return !token.is_cancelled();
  }
  if (chosen.size() == 1 && chosen.front().examined.folder) {
    listing.base = chosen.front().path;
  } else {
    listing.base = parent_of(chosen.front().path);
    for (const Root& root : chosen) {
      listing.base = common_folder(listing.base, parent_of(root.path));
    }
  }
  for (Root& root : chosen) {
    root.relative = relative_to(listing.base, root.path);
    root.key = root.relative;
    if (root.examined.folder && !root.relative.empty()) {
      root.key.push_back('/');
    }
  }
  std::sort(chosen.begin(), chosen.end(),
            [](const Root& a, const Root& b) { return a.key < b.key; });

  Walker walker(token, listing, on_entry);
  for (Root& root : chosen) {
    if (token.is_cancelled()) {
      return false;
    }
    if (!root.examined.folder) {
      walker.add(root.relative, std::move(root.examined));
      continue;
    }
    const int fd = ::open(root.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
      walker.add(root.key.empty() ? "./" : root.key, Walker::folder_failure(errno));
      continue;
    }
    walker.walk(fd, root.key);
    if (walker.cancelled()) {
      return false;
    }
  }
  return true;
}

}  // namespace tarnvell::hasher
