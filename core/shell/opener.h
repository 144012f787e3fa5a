// Hands URLs and local paths to the desktop's default handlers, or to the test host's scripted
// opener when it set one. open() blocks the calling thread; open_in_background() returns at
// once and answers on one of GLib's task threads, since a handler may take its time to start.
// Safe from any thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "tarnvell/result.h"

namespace tarnvell::shell {

class Opener {
 public:
  // The override receives every URL or path instead of the desktop; empty for the desktop.
  explicit Opener(std::function<Result<void>(std::string_view what)> override_opener);

  // A path starting with "/" is turned into a file URL first.
  Result<void> open(std::string_view what) const;

  // Opens `what` off the calling thread and hands the outcome to `done` there.
  void open_in_background(std::string what, std::function<void(Result<void>)> done) const;

 private:
  std::function<Result<void>(std::string_view)> override_;
};

}  // namespace tarnvell::shell
