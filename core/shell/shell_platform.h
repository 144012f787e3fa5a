// The Platform the commands use: the save dialog, the opener for local files, the page's
// channels and the resource directory, each delegated to the shell object that owns it.
// Safe from any thread, as the Platform contract asks; lives as long as the window's objects.
#pragma once

#include <filesystem>
#include <memory>

#include "core/shell/command_call.h"
#include "core/shell/file_dialogs.h"
#include "core/shell/opener.h"
#include "core/shell/page.h"

namespace tarnvell::shell {

class ShellPlatform final : public Platform {
 public:
  ShellPlatform(const FileDialogs& dialogs, const Opener& opener, std::shared_ptr<Page> page,
                std::filesystem::path resource_dir);

  std::optional<std::filesystem::path> show_save_dialog(const SaveDialogRequest& request) override;
  Result<void> open_path(const std::filesystem::path& path) override;
  std::shared_ptr<Channel> channel(std::uint64_t document, std::uint64_t id) override;
  std::filesystem::path resource_dir() const override;

 private:
  const FileDialogs& dialogs_;
  const Opener& opener_;
  std::shared_ptr<Page> page_;
  const std::filesystem::path resource_dir_;
};

}  // namespace tarnvell::shell
