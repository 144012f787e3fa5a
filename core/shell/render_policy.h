// Whether the web view composites its layers with the graphics card or paints on the processor.
// Where the system has no GPU render node, WebKit's compositor still runs through OpenGL, emulated
// by Mesa's llvmpipe on the very cores the hash engine uses: every frame then costs tens of
// milliseconds of processor time, two thirds of the web process's work while a progress bar moves.
// Painting without compositing costs a tenth of that. Decided once, before the view is made.
#pragma once

#include <filesystem>

namespace tarnvell::shell {

// True when `dri_dir` holds a render node (renderD128, ...): a GPU that can composite.
bool has_gpu_render_node(const std::filesystem::path& dri_dir = "/dev/dri");

}  // namespace tarnvell::shell
