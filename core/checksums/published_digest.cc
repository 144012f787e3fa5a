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

// Single-digest files beside `X`, the most common first.
constexpr std::array<std::string_view, 10> SIBLING_EXTENSIONS{
    ".sha256",    ".sha512",    ".sha1",    ".md5",    ".b3",
    ".sha256sum", ".sha512sum", ".sha1sum", ".md5sum", ".b3sum"};

// Lists of the whole folder, by the names release pages give them.
constexpr std::array<std::string_view, 10> FOLDER_LISTS{
    "SHA256SUMS", "SHA512SUMS", "SHA1SUMS",       "MD5SUMS",        "B3SUMS",
    "B2SUMS",     "CHECKSUMS",  "SHA256SUMS.txt", "sha256sums.txt", "CHECKSUMS.txt"};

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
    if (names_file(entry.path, folder, name)) {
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
  for (const std::string_view extension : SIBLING_EXTENSIONS) {
    candidates.push_back(name + std::string(extension));
  }
  for (const std::string_view list : FOLDER_LISTS) {
    candidates.emplace_back(list);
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
