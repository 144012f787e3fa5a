// run_on_main: the one way work reaches the GTK main loop from other threads. Posted work runs
// on the main thread in the order it was posted (replies and channel messages rely on that).
// Safe from any thread, including the main thread itself.
#pragma once

#include <functional>

namespace tarnvell::shell {

void run_on_main(std::function<void()> work);

}  // namespace tarnvell::shell
