// export_hashes: renders a result list in the chosen format, asks the user where to save it and
// writes it atomically.
//
// Blocks on the save dialog and the disk: call it on a blocking worker, never on the main loop.
// Nothing survives a call except the temporary-name counter of write_file_atomically.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/export/atomic_write.h"
#include "core/shell/command_call.h"
#include "hasher/catalogue.h"
#include "tarnvell/result.h"

namespace tarnvell::core {

struct ExportFormat {
  std::string_view id;            // "csv": matched exactly
  std::string_view filter_label;  // "CSV"
  std::string_view extension;     // "csv"
  std::string (*render)(std::span<const hasher::HashResult> results);
};

const ExportFormat* find_export_format(std::string_view id) noexcept;

// Answers "true" when written, "false" when the dialog was dismissed, or an error text.
Result<std::string> export_hashes(shell::Platform& platform, std::string_view format,
                                  const std::string& default_file_name,
                                  const std::vector<hasher::HashResult>& hashes,
                                  const FileWriteOps& ops = {});

}  // namespace tarnvell::core
