// The command table: the commands the page may call, matched on the exact name, and the
// handler the shell calls for every page call.
//
// The handler runs on the main loop. Immediate commands answer before it returns; background
// commands are handed to the state's blocking workers and answer from there. The handler
// keeps a reference to `state`, which must outlive it.
#pragma once

#include "core/commands/app_state.h"
#include "core/shell/command_call.h"

namespace tarnvell::core {

// Answers false for a name outside the table (the shell then answers its own not-found error);
// otherwise takes charge of replying.
shell::CommandHandler make_command_handler(AppState& state);

// The shell's DocumentChanged: a reloaded page is a new page, so the calculations the earlier
// document started are cancelled (the active ones now, any still on their way in as they
// register). Keeps a reference to `state`.
shell::DocumentChanged make_document_changed_handler(AppState& state);

}  // namespace tarnvell::core
