/*
 * Saves a checksum list through the shared export path and can rename each entry relative to the
 * folder the user saves into. save_checksum_file first renders with the entries' own paths, so a
 * list that cannot be rendered fails before any dialog. When a root is given, it hands
 * save_through_dialog_to a callback that builds a NamesFromFolder for the chosen folder, rewrites
 * the shared paths vector and renders again. The callback also replaces left_out, so the answer
 * lists what the final rendering dropped.
 */
#include "core/export/save_checksum_file.h"

#include <system_error>
#include <vector>

#include "core/export/save_export.h"
#include "tarnvell/json_writer.h"
#include "tarnvell/page_path.h"

namespace tarnvell::core {
namespace {

namespace fs = std::filesystem;

// Pairs entries[i] with paths[i], so paths must be at least as long as entries; the path comes
// from paths rather than the entry, so the same entries can be rendered under different names.
std::vector<ChecksumLine> lines_of(std::span<const ChecksumEntry> entries,
                                   std::span<const std::string> paths) {
  std::vector<ChecksumLine> lines;
  lines.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    lines.push_back(ChecksumLine{paths[i], entries[i].hash, entries[i].size});
  }
  return lines;
}

// `folder` with its links resolved, or as written when the system cannot resolve it.
fs::path real_or_written(const fs::path& folder) {
  std::error_code error;
  fs::path real = fs::canonical(folder, error);
  // On failure the path is only normalised lexically, e.g. "/a/./b/../c" becomes "/a/c", without
  // asking the disk.
  return error ? folder.lexically_normal() : real;
}

// left_out holds indices into entries, and each is reported by the entry's original root-relative
// path, not by the name written in the list.
std::string written_answer(const fs::path& target, std::span<const ChecksumEntry> entries,
                           std::span<const std::size_t> left_out) {
  JsonWriter json;
  json.begin_object().key("written").boolean(true);
  json.key("path").string(encode_page_path(target.native()));
  json.key("leftOut").begin_array();
  for (const std::size_t index : left_out) {
    json.string(encode_page_path(entries[index].path));
  }
  json.end_array().end_object();
  return json.take();
}

}  // namespace

// real_root_ is computed from root_, which works only because root_ is declared before it in the
// class.
NamesFromFolder::NamesFromFolder(const std::string& root, const fs::path& folder)
    : root_(root), real_root_(real_or_written(root_)), real_folder_(real_or_written(folder)) {}

const fs::path& NamesFromFolder::real_parent(const fs::path& relative_parent) {
  // The cache is keyed by the relative parent's text, so a folder holding many files is resolved
  // once; the empty key stands for the root itself.
  const auto known = real_parents_.find(relative_parent.native());
  if (known != real_parents_.end()) {
    return known->second;
  }
  fs::path real;
  if (relative_parent.empty()) {
    real = real_root_;
  } else {
    std::error_code error;
    real = fs::canonical(root_ / relative_parent, error);
    if (error) {
      // Gone since it was hashed: its folder is still best named from the root's real place.
      real = (real_root_ / relative_parent).lexically_normal();
    }
  }
  // The key was just found missing, so emplace always inserts, and the returned reference stays
  // valid because unordered_map keeps element references across rehashing.
  return real_parents_.emplace(relative_parent.native(), std::move(real)).first->second;
}

std::string NamesFromFolder::name(const std::string& path) {
  const fs::path listed(path);
  const fs::path full = root_ / listed;
  // When the joined path is still relative, nothing is resolved and it is returned as joined.
  if (full.is_relative()) {
    return full.native();
  }
  // Only the parent is resolved and the file name is appended unchanged. Example with no links:
  // root "/data" and "photos/a.jpg" give "photos/a.jpg" when saved into "/data", and
  // "../photos/a.jpg" when saved into "/data/out".
  const fs::path real = real_parent(listed.parent_path()) / listed.filename();
  const fs::path relative = real.lexically_relative(real_folder_);
  // lexically_relative answers empty when no relative form exists, and then the absolute real path
  // is written instead.
  if (relative.empty()) {
    return real.native();
  }
  return relative.native();
}

Result<std::string> save_checksum_file(shell::Platform& platform,
                                       const ChecksumSaveRequest& request,
                                       const FileWriteOps& ops) {
  // paths starts as the entries' own paths and is the vector the callback below overwrites in
  // place.
  std::vector<std::string> paths;
  paths.reserve(request.entries.size());
  for (const ChecksumEntry& entry : request.entries) {
    paths.push_back(entry.path);
  }
  // Rendered before the dialog as every export is, and again for the folder the list lands in.
  auto rendered =
      render_checksum_file(request.format, request.algorithm, lines_of(request.entries, paths));
  if (!rendered) {
    return fail(rendered.error());
  }
  // Which names the format cannot hold depends on how they are written from the chosen folder.
  std::vector<std::size_t> left_out = std::move(rendered->left_out);

  shell::SaveDialogRequest dialog{request.default_file_name, "Checksum list", {}, {}};
  // Only SFV gets its own filter and extension; every other format keeps the "Checksum list"
  // filter with no extension.
  if (request.format == ChecksumFormat::sfv) {
    dialog.filter_name = "SFV";
    dialog.extensions = {"sfv"};
  }
  RenderFor from_its_folder;
  if (request.root) {
    dialog.folder = *request.root;
    // The lambda captures paths, left_out and request by reference; it runs inside
    // save_through_dialog_to, before this function returns, so all three are still alive.
    from_its_folder = [&](const fs::path& target) -> Result<std::string> {
      NamesFromFolder names(*request.root, target.parent_path());
      for (std::size_t i = 0; i < paths.size(); ++i) {
        paths[i] = names.name(request.entries[i].path);
      }
      auto again =
          render_checksum_file(request.format, request.algorithm, lines_of(request.entries, paths));
      if (!again) {
        return fail(again.error());
      }
      left_out = std::move(again->left_out);
      return std::move(again->text);
    };
  }
  auto saved =
      save_through_dialog_to(platform, dialog, std::move(rendered->text), ops, from_its_folder);
  if (!saved) {
    return fail(saved.error());
  }
  // A dismissed dialog answers the text false, not an error.
  if (!saved->has_value()) {
    return std::string("false");
  }
  return written_answer(**saved, request.entries, left_out);
}

}  // namespace tarnvell::core
