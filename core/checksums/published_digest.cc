#include "core/checksums/published_digest.h"

#include <dirent.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>

#include "core/checksums/checksum_list.h"
#include "tarnvell/file_system.h"

namespace tarnvell::core {
namespace {

// Lists of the whole folder that no algorithm's row names: names that promise no algorithm, and
// the spellings some release pages give SHA256SUMS.
constexpr std::array<std::string_view, 4> OTHER_FOLDER_LISTS{"CHECKSUMS", "SHA256SUMS.txt",
                                                             "sha256sums.txt", "CHECKSUMS.txt"};

// Single-digest files beside `X`, the most published algorithm first: ".sha256", ".sha512"...,
// then the same with "sum".
const std::vector<std::string>& sibling_extensions() {
  static const std::vector<std::string> extensions = [] {
    std::vector<std::string> out;
    for (const std::string_view suffix : {"", "sum"}) {
      for (const hasher::HashAlgorithm algorithm : hasher::algorithms_by_rank()) {
        const hasher::ListNaming& lists = hasher::algorithm_info(algorithm).lists;
        if (lists.published == hasher::PublishedAs::beside_and_folder_list) {
          std::string extension(1, '.');
          out.push_back(extension.append(lists.spellings[0]).append(suffix));
        }
      }
    }
    return out;
  }();
  return extensions;
}

// Lists of the whole folder, by the names release pages give them, the most published first.
const std::vector<std::string>& folder_lists() {
  static const std::vector<std::string> lists = [] {
    std::vector<std::string> out;
    for (const hasher::HashAlgorithm algorithm : hasher::algorithms_by_rank()) {
      const hasher::ListNaming& naming = hasher::algorithm_info(algorithm).lists;
      if (naming.published != hasher::PublishedAs::nowhere) {
        out.emplace_back(naming.list_name);
      }
    }
    out.insert(out.end(), OTHER_FOLDER_LISTS.begin(), OTHER_FOLDER_LISTS.end());
    return out;
  }();
  return lists;
}

// Whether a list's name for a file is `name` in `folder` (as "name", "./name" or absolute).
bool names_file(std::string_view listed, const std::string& folder, const std::string& name) {
  while (listed.starts_with("./")) {
    listed.remove_prefix(2);
  }
  if (listed == name) {
    return true;
  }
  return listed == join_path(folder, name);
}

std::optional<PublishedDigest> look_in(const std::string& folder, const std::string& list_name,
                                       const std::string& name) {
  const std::string path = join_path(folder, list_name);
  const auto bytes = read_file_start(path, PUBLISHED_LIST_LIMIT, WhenLarger::refuse);
  if (!bytes) {
    return std::nullopt;
  }
  const ChecksumList list = read_checksum_list(*bytes, list_name);
  for (const ListEntry& entry : list.entries) {
    // A digest of an algorithm Tarnvell does not compute gives the page nothing to compare.
    if (!entry.candidates.empty() && names_file(entry.path, folder, name)) {
      return PublishedDigest{entry.expected, entry.candidates, list_name, path, entry.line};
    }
  }
  return std::nullopt;
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// List names in the folder beyond the fixed ones, in byte order so the choice does not depend on
// the order the folder happens to give.
std::vector<std::string> scanned_lists(const std::string& folder,
                                       const std::vector<std::string>& known) {
  std::vector<std::string> found;
  const std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
  if (!dir) {
    return found;
  }
  for (std::size_t seen = 0; seen < PUBLISHED_SCAN_LIMIT; ++seen) {
    const dirent* item = ::readdir(dir.get());
    if (item == nullptr) {
      break;
    }
    const std::string entry = item->d_name;
    if (entry != "." && entry != ".." && is_checksum_list_name(entry) &&
        std::find(known.begin(), known.end(), entry) == known.end()) {
      found.push_back(entry);
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace

std::optional<PublishedDigest> find_published_digest(const std::string& file_path) {
  const auto slash = file_path.rfind('/');
  if (slash == std::string::npos || slash + 1 == file_path.size()) {
    return std::nullopt;
  }
  const std::string folder = slash == 0 ? "/" : file_path.substr(0, slash);
  const std::string name = file_path.substr(slash + 1);

  std::vector<std::string> candidates;
  for (const std::string& extension : sibling_extensions()) {
    candidates.push_back(name + extension);
  }
  for (const std::string& list : folder_lists()) {
    candidates.push_back(list);
  }
  for (std::string& scanned : scanned_lists(folder, candidates)) {
    candidates.push_back(std::move(scanned));
  }
  std::size_t opened = 0;
  for (const std::string& candidate : candidates) {
    if (candidate == name) {
      continue;  // the file itself may be a list
    }
    const PathKind kind = examine_path(join_path(folder, candidate)).kind;
    if (kind == PathKind::missing || kind == PathKind::unreadable) {
      continue;
    }
    if (++opened > PUBLISHED_CANDIDATES) {
      break;
    }
    if (auto found = look_in(folder, candidate, name)) {
      return found;
    }
  }
  return std::nullopt;
}

}  // namespace tarnvell::core
