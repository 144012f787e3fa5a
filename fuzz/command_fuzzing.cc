/*
 * Drives one command call through a fresh handler and a fake reply, then checks the answer against
 * rules that hold for any arguments. The constructor makes the workers run inline and gives them
 * to the state, so `call` can count answers as soon as the handler returns. A declined call
 * returns nullopt; a taken one returns the single answer after its checks pass. Any failed check
 * prints the target's name and aborts.
 */
#include "fuzz/command_fuzzing.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>

#include "core/commands/command_args.h"
#include "core/commands/command_table.h"
#include "core/shell/command_call.h"
#include "tarnvell/utf8_text.h"

namespace tarnvell::fuzz {

CommandFuzz::CommandFuzz(const char* target) : target_(target) {
  // Must be set before any handler is built, or background work could answer after `call` has
  // already counted answers.
  workers_.run_inline = true;
  state.workers = &workers_;
}

void CommandFuzz::require(bool condition, const char* what) const {
  if (!condition) {
    std::fprintf(stderr, "%s: %s\n", target_, what);
    std::abort();
  }
}

std::optional<core::testing::Answer> CommandFuzz::call(const std::string& name,
                                                       const std::string& args, bool reads_args) {
  // Built again on each call from the current state, so settings changed after construction still
  // take effect.
  const shell::CommandHandler handler = core::make_command_handler(state);
  auto reply = std::make_shared<core::testing::FakeReply>();
  if (!handler(shell::CommandCall{name, args, reply, &platform})) {
    require(reply->answer_count() == 0, "a declined call was answered");
    return std::nullopt;
  }
  require(reply->answer_count() == 1, "a call was not answered exactly once");
  // Covers every channel the platform holds, including any opened by earlier calls on the same
  // object.
  for (const auto& channel : platform.channels()) {
    for (const auto& message : channel->messages()) {
      require(nlohmann::json::accept(message), "a channel message is not JSON");
    }
  }
  const core::testing::Answer answer = *reply->answer();
  require(is_valid_utf8(answer.text), "an answer is not valid UTF-8");
  // Exceptions are off: bad text yields a discarded value instead of throwing.
  const auto parsed = nlohmann::json::parse(args, nullptr, false);
  if (reads_args && (parsed.is_discarded() || !parsed.is_object())) {
    // An unpaired surrogate escape is the one parse failure told in plain words.
    const bool refused_as_such = answer.text.starts_with("invalid args `") ||
                                 answer.text == core::UNPAIRED_SURROGATE_IN_TEXT ||
                                 answer.text == core::UNPAIRED_SURROGATE_IN_PATH;
    require(!answer.resolved && refused_as_such,
            "arguments that are not an object were not refused as such");
  }
  if (answer.resolved) {
    require(nlohmann::json::accept(answer.text), "a resolved answer is not JSON");
  } else {
    require(!answer.text.empty(), "an error without text");
  }
  return answer;
}

}  // namespace tarnvell::fuzz
