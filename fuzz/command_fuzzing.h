// The command fuzz targets' one way to the handler the bridge calls. A CommandFuzz holds the
// program's state and the shared test fakes, set so that one input is one finished call:
// background work runs inline, so every answer is in before the handler returns, and the save
// dialog is dismissed and nothing is opened, so the fuzzer writes nothing and starts nothing.
// call() checks what every call of the table promises whatever its arguments; a failed check
// prints `<target>: <what>` and aborts, so that libFuzzer keeps the input. One thread only.
#pragma once

#include <optional>
#include <string>

#include "core/commands/app_state.h"
#include "core/testing/fakes.h"

namespace tarnvell::fuzz {

class CommandFuzz {
 public:
  // `target` names the fuzz target in failure reports.
  explicit CommandFuzz(const char* target);
  CommandFuzz(const CommandFuzz&) = delete;
  CommandFuzz& operator=(const CommandFuzz&) = delete;

  // Calls `name` with `args`, the argument text exactly as a page could post it. A declined
  // call must go unanswered and gives nullopt. A taken call must be answered exactly once, in
  // valid UTF-8, with JSON when resolved and words when rejected; every channel message it sent
  // must be JSON; and when the command `reads_args`, text that is not a JSON object must be
  // refused at decoding.
  std::optional<core::testing::Answer> call(const std::string& name, const std::string& args,
                                            bool reads_args = true);

  void require(bool condition, const char* what) const;

  // Settings, made before the first call; state.workers is this fuzz's own.
  core::AppState state;
  core::testing::FakePlatform platform;

 private:
  const char* target_;
  core::testing::FakeWorkers workers_;
};

}  // namespace tarnvell::fuzz
