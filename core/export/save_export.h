// The one road every export takes: the file is rendered first, so one that cannot be produced is
// refused without a dialog; then the save dialog asks where; then the file is written atomically
// at exactly the path the dialog answered. The exports answer "true" when written, "false" when
// the dialog was dismissed, or an error text.
//
// Blocks on the save dialog and the disk: call it on a blocking worker, never on the main loop.
// Nothing survives a call except the temporary-name counter of write_file_atomically.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/export/atomic_write.h"
#include "core/export/export_model.h"
#include "core/shell/command_call.h"
#include "hasher/catalogue.h"
#include "tarnvell/result.h"

namespace tarnvell::core {

// The bytes again for the path the dialog chose, for a file that names others from where it lies.
using RenderFor = std::function<Result<std::string>(const std::filesystem::path& target)>;

// Asks with `dialog` and writes `bytes`, already rendered, or what `render_for` makes for the
// chosen path: true when written, false when the dialog was dismissed. An answer that is empty or
// not absolute is refused ("Invalid export path: ...").
Result<bool> save_through_dialog(shell::Platform& platform, const shell::SaveDialogRequest& dialog,
                                 std::string bytes, const FileWriteOps& ops,
                                 const RenderFor& render_for = {});

// The same, answering the path written, or nothing when the dialog was dismissed.
Result<std::optional<std::filesystem::path>> save_through_dialog_to(
    shell::Platform& platform, const shell::SaveDialogRequest& dialog, std::string bytes,
    const FileWriteOps& ops, const RenderFor& render_for = {});

// A result list, the many-files table or a verified checksum list in `format` (csv, json, html,
// txt), the dialog filtered to the format's extension. An unknown format is refused with
// "Unsupported export format: <format>" and no dialog.
Result<std::string> export_hashes(shell::Platform& platform, std::string_view format,
                                  const std::string& default_file_name,
                                  std::span<const hasher::HashResult> hashes,
                                  const FileWriteOps& ops = {});
Result<std::string> export_file_hashes(shell::Platform& platform, std::string_view format,
                                       const std::string& default_file_name,
                                       std::span<const ExportedFile> files,
                                       const FileWriteOps& ops = {});
Result<std::string> export_verify_report(shell::Platform& platform, std::string_view format,
                                         const std::string& default_file_name,
                                         std::span<const ReportRow> rows,
                                         const FileWriteOps& ops = {});

}  // namespace tarnvell::core
