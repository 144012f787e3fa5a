// Runs a command body on the platform's blocking worker pool and replies from there.
//
// The body's value resolves the call and its error text rejects it; an exception that escapes
// the body ends as "<failure prefix><description>" so that no exception crosses a thread entry.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/shell/command_call.h"
#include "core/shell/result.h"

namespace tarnvell::core {

// The body answers serialised JSON or an error text.
using CommandBody = std::function<Result<std::string>()>;

// Runs `body` here and answers `reply`; never throws.
void answer_with(shell::Reply& reply, const std::string& failure_prefix, const CommandBody& body);

// Hands `body` to a blocking worker; returns at once. Never throws.
void run_background(shell::Platform& platform, std::shared_ptr<shell::Reply> reply,
                    std::string failure_prefix, CommandBody body);

}  // namespace tarnvell::core
