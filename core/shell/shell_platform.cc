/*
 * Implements Platform by forwarding each call to the shell object that owns the work: the save
 * dialog, the opener, the Page's channels and a stored resource directory.
 */
#include "core/shell/shell_platform.h"

#include <utility>

namespace tarnvell::shell {

ShellPlatform::ShellPlatform(const FileDialogs& dialogs, const Opener& opener,
                             std::shared_ptr<Page> page, std::filesystem::path resource_dir)
    : dialogs_(dialogs),
      opener_(opener),
      page_(std::move(page)),
      resource_dir_(std::move(resource_dir)) {}

std::optional<std::filesystem::path> ShellPlatform::show_save_dialog(
    const SaveDialogRequest& request) {
  return dialogs_.save(request);
}

Result<void> ShellPlatform::open_path(const std::filesystem::path& path) {
  // opener_.open blocks, so the path is opened on whichever thread calls this.
  return opener_.open(path.string());
}

std::shared_ptr<Channel> ShellPlatform::channel(std::uint64_t document, std::uint64_t id) {
  return page_->channel(document, id);
}

std::filesystem::path ShellPlatform::resource_dir() const { return resource_dir_; }

}  // namespace tarnvell::shell
