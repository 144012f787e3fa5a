/*
 * Exports the many-files table. A renderer is chosen for the format id and renders the whole text;
 * then the platform's save dialog is asked for a target, and the text goes to
 * write_file_atomically. The dialog's label and extension come from find_export_format, so both
 * that lookup and renderer_for must know the id.
 */
#include "core/export/export_files.h"

#include "core/export/export_files_render.h"
#include "core/export/export_hashes.h"
#include "tarnvell/utf8_text.h"

namespace tarnvell::core {
namespace {

using Render = std::string (*)(std::span<const ExportedFile>);

// Ids are matched exactly; any other id gives null, and the caller refuses the format.
Render renderer_for(std::string_view format) {
  if (format == "csv") {
    return &render_files_csv;
  }
  if (format == "json") {
    return &render_files_json;
  }
  if (format == "html") {
    return &render_files_html;
  }
  if (format == "txt") {
    return &render_files_text;
  }
  return nullptr;
}

}  // namespace

Result<std::string> export_file_hashes(shell::Platform& platform, std::string_view format,
                                       const std::string& default_file_name,
                                       std::span<const ExportedFile> files,
                                       const FileWriteOps& ops) {
  // The single-file table's formats, so the dialog's filter reads the same on both pages.
  const ExportFormat* chosen = find_export_format(format);
  const Render render = renderer_for(format);
  if (chosen == nullptr || render == nullptr) {
    return fail("Unsupported export format: " + std::string(format));
  }
  // The text is rendered before the dialog opens, so the user picks a place only for text that
  // already exists.
  const std::string text = render(files);

  const auto target = platform.show_save_dialog(shell::SaveDialogRequest{
      default_file_name, std::string(chosen->filter_label), {std::string(chosen->extension)}});
  if (!target) {
    // A dismissed dialog is not an error: the answer is the text "false".
    return std::string("false");
  }
  // An empty or relative path is refused before the disk is touched; the path is turned into valid
  // UTF-8 for the message.
  if (target->empty() || !target->is_absolute()) {
    return fail("Invalid export path: " + to_valid_utf8(target->native()) +
                " is not an absolute local path");
  }
  auto written = write_file_atomically(*target, text, ops);
  if (!written) {
    return fail(written.error());
  }
  return std::string("true");
}

}  // namespace tarnvell::core
