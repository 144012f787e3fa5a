// save_checksum_file: writes a checksum list of one algorithm (GNU, BSD or SFV format) where the
// user picks in a save dialog, by the road of every export (save_export.h).
//
// Blocks on the dialog and the disk: call it on a blocking worker, never on the main loop.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/checksums/checksum_format.h"
#include "core/export/atomic_write.h"
#include "core/export/export_model.h"
#include "core/shell/command_call.h"
#include "hasher/catalogue.h"
#include "tarnvell/result.h"

namespace tarnvell::core {

struct ChecksumSaveRequest {
  ChecksumFormat format = ChecksumFormat::gnu;
  hasher::HashAlgorithm algorithm = hasher::HashAlgorithm::sha256;
  std::string default_file_name;
  // The folder the entries' paths start from. When given, the dialog opens there and every path is
  // written relative to the folder the list is saved in, so the list verifies from where it lies.
  std::optional<std::string> root;
  std::span<const ChecksumEntry> entries;
};

// `path` (bytes) as named from `folder`: "photos/a.jpg" seen from the parent of "photos". A path
// that cannot be expressed relative to `folder` stays absolute.
std::string path_from_folder(const std::string& root, const std::string& path,
                             const std::filesystem::path& folder);

// Answers "true" when written, "false" when the dialog was dismissed, or an error text; nothing is
// shown when the list cannot be written as asked.
Result<std::string> save_checksum_file(shell::Platform& platform,
                                       const ChecksumSaveRequest& request,
                                       const FileWriteOps& ops = {});

}  // namespace tarnvell::core
