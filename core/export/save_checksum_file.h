// save_checksum_file: writes a checksum list of one algorithm (GNU, BSD, SFV or the decimal lines
// of cksum and sum) where the user picks in a save dialog, by the road of every export
// (save_export.h).
//
// Blocks on the dialog and the disk: call it on a blocking worker, never on the main loop.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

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

// Names the files under `root` as a reader run in `folder` opens them: "photos/a.jpg" seen from
// the parent of "photos". Both sides are taken as the system walks them, links resolved, because
// ".." from a folder reached through a link climbs out of the folder the link points to, not out
// of the link's own. A folder that cannot be resolved (gone, or closed to the user) is taken as
// written. A path that cannot be expressed relative to `folder` stays absolute.
//
// Remembers each folder it resolved, so a list of many files in few folders asks the system once
// a folder. One thread.
class NamesFromFolder {
 public:
  NamesFromFolder(const std::string& root, const std::filesystem::path& folder);

  // `path` (bytes) is relative to the root; the last part, the file itself, is kept as named, so
  // a link to a file is listed as the link.
  std::string name(const std::string& path);

 private:
  const std::filesystem::path& real_parent(const std::filesystem::path& relative_parent);

  std::filesystem::path root_;
  std::filesystem::path real_root_;
  std::filesystem::path real_folder_;
  std::unordered_map<std::string, std::filesystem::path> real_parents_;
};

// Answers "false" when the dialog was dismissed, {"written":true,"path":...,"leftOut":[...]} when
// the list was written (path: where, in page form; leftOut: the page form of the entries' paths
// the format cannot name, which the list leaves out), or an error text; nothing is shown when the
// list cannot be written as asked.
Result<std::string> save_checksum_file(shell::Platform& platform,
                                       const ChecksumSaveRequest& request,
                                       const FileWriteOps& ops = {});

}  // namespace tarnvell::core
