#include "core/runtime/background_task.h"

#include <exception>
#include <utility>

#include "core/runtime/heap_memory.h"
#include "tarnvell/utf8_text.h"

namespace tarnvell::core {
namespace {

std::string describe_current_exception() {
  try {
    throw;
  } catch (const std::exception& failure) {
    return to_valid_utf8(failure.what());
  } catch (...) {
    return "the task ended with an unknown exception";
  }
}

}  // namespace

void answer_with(shell::Reply& reply, const std::string& failure_prefix, const CommandBody& body) {
  try {
    Result<std::string> answer = body();
    if (answer) {
      reply.resolve(std::move(*answer));
    } else {
      reply.reject(std::move(answer.error()));
    }
  } catch (...) {
    try {
      reply.reject(failure_prefix + describe_current_exception());
    } catch (...) {
      // The reply itself broke; dropping it makes the shell answer the page anyway.
    }
  }
}

void run_background(Workers& workers, std::shared_ptr<shell::Reply> reply,
                    std::string failure_prefix, CommandBody body, Afterwards afterwards) {
  try {
    workers.spawn([reply, failure_prefix, body = std::move(body), afterwards]() mutable {
      answer_with(*reply, failure_prefix, body);
      // The arguments it captured go first: trimming before would keep them.
      body = nullptr;
      if (afterwards == Afterwards::return_memory) {
        return_free_memory();
      }
    });
  } catch (...) {
    try {
      reply->reject(failure_prefix + describe_current_exception());
    } catch (...) {
      // As above: the shell answers a dropped reply itself.
    }
  }
}

}  // namespace tarnvell::core
