// Runs a command body on a blocking worker and replies from there.
//
// The body's value resolves the call and its error text rejects it; an exception that escapes
// the body ends as "<failure prefix><description>" so that no exception crosses a thread entry.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/runtime/worker_pool.h"
#include "core/shell/command_call.h"
#include "tarnvell/result.h"

namespace tarnvell::core {

// The body answers serialised JSON or an error text.
using CommandBody = std::function<Result<std::string>()>;

// Runs `body` here and answers `reply`; never throws.
void answer_with(shell::Reply& reply, const std::string& failure_prefix, const CommandBody& body);

// What a background command leaves behind once it has answered.
enum class Afterwards {
  nothing,
  // The command held large buffers (a big text, a file's chunks): the memory the allocator kept
  // for them goes back to the system, so an idle window returns to its size at start.
  return_memory,
};

// Hands `body` to one of `workers`; returns at once. Never throws: when no worker can take it,
// the reply carries "<failure prefix><why>". The body, and all it holds, is released right after
// it answers.
void run_background(Workers& workers, std::shared_ptr<shell::Reply> reply,
                    std::string failure_prefix, CommandBody body,
                    Afterwards afterwards = Afterwards::nothing);

}  // namespace tarnvell::core
