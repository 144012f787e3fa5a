// Runs a command body on a blocking worker and replies from there.
//
// The body's value resolves the call and its error text rejects it; an exception that escapes
// the body ends as "<failure prefix><description>" so that no exception crosses a thread entry.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/lib/worker_pool.h"
#include "core/shell/command_call.h"
#include "tarnvell/result.h"

namespace tarnvell::core {

// The body answers serialised JSON or an error text.
using CommandBody = std::function<Result<std::string>()>;

// Runs `body` here and answers `reply`; never throws.
void answer_with(shell::Reply& reply, const std::string& failure_prefix, const CommandBody& body);

// Hands `body` to one of `workers`; returns at once. Never throws: when no worker can take it,
// the reply carries "<failure prefix><why>".
void run_background(Workers& workers, std::shared_ptr<shell::Reply> reply,
                    std::string failure_prefix, CommandBody body);

}  // namespace tarnvell::core
