/*
 * Implements the single save path. A renderer produces the bytes, the platform's save dialog picks
 * a target, an optional RenderFor callback renders again for that target, and
 * write_file_atomically writes the result. export_rows picks the format's renderer through a
 * pointer to a member of ExportFormat, so result lists, file tables and reports share one body.
 * save_through_dialog and export_rows reduce the chosen path to true or false.
 */
#include "core/export/save_export.h"

#include "core/export/export_formats.h"
#include "tarnvell/utf8_text.h"

namespace tarnvell::core {
namespace {

// A pointer to an ExportFormat data member that holds a function pointer rendering a span of Row;
// (chosen->*renderer)(rows) reads that member and calls it.
template <class Row>
using Renderer = std::string (*ExportFormat::*)(std::span<const Row>);

template <class Row>
Result<std::string> export_rows(shell::Platform& platform, std::string_view format,
                                const std::string& default_file_name, std::span<const Row> rows,
                                Renderer<Row> renderer, const FileWriteOps& ops) {
  // The format is checked before any rendering or dialog, so an unknown one fails without asking
  // the user anything.
  const ExportFormat* chosen = find_export_format(format);
  if (chosen == nullptr) {
    return fail("Unsupported export format: " + std::string(format));
  }
  // The same filter whatever is exported, so the dialog reads the same on every page.
  const shell::SaveDialogRequest dialog{
      default_file_name, std::string(chosen->filter_label), {std::string(chosen->extension)}};
  // The bytes are rendered while the arguments are evaluated, so rendering is finished before the
  // dialog is shown.
  auto saved = save_through_dialog(platform, dialog, (chosen->*renderer)(rows), ops);
  if (!saved) {
    return fail(saved.error());
  }
  // The answer is the text "true" when written and "false" when the dialog was dismissed.
  return std::string(*saved ? "true" : "false");
}

}  // namespace

Result<bool> save_through_dialog(shell::Platform& platform, const shell::SaveDialogRequest& dialog,
                                 std::string bytes, const FileWriteOps& ops,
                                 const RenderFor& render_for) {
  auto saved = save_through_dialog_to(platform, dialog, std::move(bytes), ops, render_for);
  if (!saved) {
    return fail(saved.error());
  }
  return saved->has_value();
}

Result<std::optional<std::filesystem::path>> save_through_dialog_to(
    shell::Platform& platform, const shell::SaveDialogRequest& dialog, std::string bytes,
    const FileWriteOps& ops, const RenderFor& render_for) {
  const auto target = platform.show_save_dialog(dialog);
  if (!target) {
    // A dismissed dialog is not an error: it answers an empty optional, which the wrappers turn
    // into false.
    return std::optional<std::filesystem::path>();
  }
  // The empty check comes first, so an empty answer gets its own message rather than the
  // not-absolute one.
  if (target->empty()) {
    return fail("Invalid export path: the save dialog answered an empty path");
  }
  if (!target->is_absolute()) {
    // The path's bytes need not be UTF-8, so they are made valid before they go into the error
    // text.
    return fail("Invalid export path: " + to_valid_utf8(target->native()) +
                " is not an absolute local path");
  }
  // The callback runs only after the path is accepted, so it always sees an absolute target; if it
  // fails, nothing is written.
  if (render_for) {
    auto again = render_for(*target);
    if (!again) {
      return fail(again.error());
    }
    bytes = std::move(*again);
  }
  // Nothing reaches the disk until every check and the second rendering have passed.
  auto written = write_file_atomically(*target, bytes, ops);
  if (!written) {
    return fail(written.error());
  }
  return std::optional<std::filesystem::path>(*target);
}

Result<std::string> export_hashes(shell::Platform& platform, std::string_view format,
                                  const std::string& default_file_name,
                                  std::span<const hasher::HashResult> hashes,
                                  const FileWriteOps& ops) {
  // &ExportFormat::results selects the renderer for a result list; the two functions below differ
  // only in row type and member.
  return export_rows(platform, format, default_file_name, hashes, &ExportFormat::results, ops);
}

Result<std::string> export_file_hashes(shell::Platform& platform, std::string_view format,
                                       const std::string& default_file_name,
                                       std::span<const ExportedFile> files,
                                       const FileWriteOps& ops) {
  return export_rows(platform, format, default_file_name, files, &ExportFormat::files, ops);
}

Result<std::string> export_verify_report(shell::Platform& platform, std::string_view format,
                                         const std::string& default_file_name,
                                         std::span<const ReportRow> rows, const FileWriteOps& ops) {
  return export_rows(platform, format, default_file_name, rows, &ExportFormat::report, ops);
}

}  // namespace tarnvell::core
