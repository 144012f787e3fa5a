/*
 * Exports a result list. The format id picks an entry from this file's own four-entry table, and
 * that entry's renderer produces the text before the platform's save dialog is shown. The chosen
 * path is then checked, and the text is written through write_file_atomically.
 */
#include "core/export/export_hashes.h"

#include <array>

#include "core/export/export_render.h"
#include "tarnvell/utf8_text.h"

namespace tarnvell::core {
namespace {

constexpr std::array<ExportFormat, 4> EXPORT_FORMATS{{
    {"csv", "CSV", "csv", &render_csv},
    {"json", "JSON", "json", &render_json},
    {"html", "HTML", "html", &render_html},
    {"txt", "Text", "txt", &render_text},
}};

}  // namespace

const ExportFormat* find_export_format(std::string_view id) noexcept {
  for (const auto& format : EXPORT_FORMATS) {
    if (format.id == id) {
      return &format;
    }
  }
  return nullptr;
}

Result<std::string> export_hashes(shell::Platform& platform, std::string_view format,
                                  const std::string& default_file_name,
                                  const std::vector<hasher::HashResult>& hashes,
                                  const FileWriteOps& ops) {
  const ExportFormat* chosen = find_export_format(format);
  // An unknown id is refused without showing any dialog.
  if (chosen == nullptr) {
    return fail("Unsupported export format: " + std::string(format));
  }
  // Render first: a dialog is never shown for a file that could not be produced.
  const std::string text = chosen->render(hashes);

  const auto target = platform.show_save_dialog(shell::SaveDialogRequest{
      default_file_name, std::string(chosen->filter_label), {std::string(chosen->extension)}});
  if (!target) {
    // Dismissing the dialog answers "false", not an error.
    return std::string("false");
  }
  // Empty and relative answers get separate messages; the relative one quotes the path after
  // turning it into valid UTF-8.
  if (target->empty()) {
    return fail("Invalid export path: the save dialog answered an empty path");
  }
  if (!target->is_absolute()) {
    return fail("Invalid export path: " + to_valid_utf8(target->native()) +
                " is not an absolute local path");
  }
  auto written = write_file_atomically(*target, text, ops);
  if (!written) {
    // The writer's message, which starts with EXPORT_FAILED, is passed on unchanged.
    return fail(written.error());
  }
  return std::string("true");
}

}  // namespace tarnvell::core
