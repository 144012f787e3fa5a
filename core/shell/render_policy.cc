/*
 * Reports whether a directory holds an entry whose name starts with "renderD"; a missing or
 * unreadable directory counts as having no GPU.
 */
#include "core/shell/render_policy.h"

#include <system_error>

namespace tarnvell::shell {

bool has_gpu_render_node(const std::filesystem::path& dri_dir) {
  std::error_code error;
  std::filesystem::directory_iterator entries(dri_dir, error);
  if (error) {
    return false;
  }
  for (const auto& entry : entries) {
    if (entry.path().filename().string().starts_with("renderD")) {
      return true;
    }
  }
  return false;
}

}  // namespace tarnvell::shell
