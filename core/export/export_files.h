// export_file_hashes: the many-files table in one of the four export formats, saved where the user
// picks, through the atomic writer.
//
// Blocks on the save dialog and the disk: call it on a blocking worker, never on the main loop.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/export/atomic_write.h"
#include "core/export/export_model.h"
#include "core/shell/command_call.h"
#include "tarnvell/result.h"

namespace tarnvell::core {

// Answers "true" when written, "false" when the dialog was dismissed, or an error text; an
// unknown format is refused with "Unsupported export format: <format>" and no dialog.
Result<std::string> export_file_hashes(shell::Platform& platform, std::string_view format,
                                       const std::string& default_file_name,
                                       std::span<const ExportedFile> files,
                                       const FileWriteOps& ops = {});

}  // namespace tarnvell::core
