#include "core/export/save_checksum_file.h"

#include <vector>

#include "core/export/save_export.h"

namespace tarnvell::core {
namespace {

std::vector<ChecksumLine> lines_of(std::span<const ChecksumEntry> entries,
                                   std::span<const std::string> paths) {
  std::vector<ChecksumLine> lines;
  lines.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    lines.push_back(ChecksumLine{paths[i], entries[i].hash});
  }
  return lines;
}

}  // namespace

std::string path_from_folder(const std::string& root, const std::string& path,
                             const std::filesystem::path& folder) {
  const std::filesystem::path full = std::filesystem::path(root) / path;
  const std::filesystem::path relative =
      full.lexically_normal().lexically_relative(folder.lexically_normal());
  if (relative.empty() || full.is_relative()) {
    return full.native();
  }
  return relative.native();
}

Result<std::string> save_checksum_file(shell::Platform& platform,
                                       const ChecksumSaveRequest& request,
                                       const FileWriteOps& ops) {
  std::vector<std::string> paths;
  paths.reserve(request.entries.size());
  for (const ChecksumEntry& entry : request.entries) {
    paths.push_back(entry.path);
  }
  // Rendered before the dialog as every export is, and again for the folder the list lands in.
  auto text =
      render_checksum_file(request.format, request.algorithm, lines_of(request.entries, paths));
  if (!text) {
    return fail(text.error());
  }

  shell::SaveDialogRequest dialog{request.default_file_name, "Checksum list", {}, {}};
  if (request.format == ChecksumFormat::sfv) {
    dialog.filter_name = "SFV";
    dialog.extensions = {"sfv"};
  }
  RenderFor from_its_folder;
  if (request.root) {
    dialog.folder = *request.root;
    from_its_folder = [&](const std::filesystem::path& target) {
      const std::filesystem::path folder = target.parent_path();
      for (std::size_t i = 0; i < paths.size(); ++i) {
        paths[i] = path_from_folder(*request.root, request.entries[i].path, folder);
      }
      return render_checksum_file(request.format, request.algorithm,
                                  lines_of(request.entries, paths));
    };
  }
  return save_through_dialog(platform, dialog, std::move(*text), ops, from_its_folder);
}

}  // namespace tarnvell::core
