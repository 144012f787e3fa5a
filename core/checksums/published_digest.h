// The digest published next to a file: `X.sha256`, `X.sha512`, `X.sha1`, `X.md5`, `X.b3` (and
// their `...sum` spellings) beside `X`, or a checksum list in the same folder (SHA256SUMS,
// SHA512SUMS, CHECKSUMS, `*.sha256sum`...) that names `X`. Bounded: a few candidates, small files,
// a look at a limited number of folder entries. Reads the file system: call it on a worker.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "hasher/catalogue.h"

namespace tarnvell::core {

// At most this many lists are opened, each at most PUBLISHED_LIST_LIMIT bytes.
inline constexpr std::size_t PUBLISHED_CANDIDATES = 12;
inline constexpr std::size_t PUBLISHED_LIST_LIMIT = 1u << 20;
// The folder is scanned for list names no further than this many entries.
inline constexpr std::size_t PUBLISHED_SCAN_LIMIT = 512;

struct PublishedDigest {
  std::string hex;  // lower case
  std::vector<hasher::HashAlgorithm> candidates;
  std::string source;  // the list's file name ("SHA256SUMS")
  std::string source_path;
  std::size_t line = 0;
};

// The first published digest found for the file at `file_path` (bytes), in the order above.
std::optional<PublishedDigest> find_published_digest(const std::string& file_path);

}  // namespace tarnvell::core
