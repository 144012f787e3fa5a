// What the exports and the checksum lists are made from: the rows the page hands over, already
// decoded. Plain values; the renderers and writers take them and never see an argument decoder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hasher/catalogue.h"

namespace tarnvell::core {

// One line of a checksum list to write.
struct ChecksumEntry {
  std::string path;  // bytes
  std::string hash;  // as the page sent it
};

// One row of the many-files table as the page exports it.
struct ExportedFile {
  std::string path;  // bytes
  std::optional<std::uint64_t> size;
  std::string status;  // "hashed", "failed", "skipped" or "pending"
  std::string reason;
  std::vector<hasher::HashResult> hashes;
};

}  // namespace tarnvell::core
