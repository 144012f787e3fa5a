#include "bus_error_guard.h"

#include <csetjmp>
#include <csignal>
#include <mutex>

namespace tarnvell::hasher::detail {
namespace {

struct Guard {
  const char* begin;
  const char* end;
  sigjmp_buf resume;
  Guard* outer;
};

// Initial-exec: the handler must reach the variable without the dynamic loader, which is not
// async-signal-safe. The library is linked into the program itself, where this model always holds.
[[gnu::tls_model("initial-exec")]] thread_local Guard* active_guard = nullptr;

struct sigaction earlier_action {};

// Hands a SIGBUS that is not ours to whoever had it before, as if we had never been there.
void pass_on(int signal, siginfo_t* info, void* context) {
  if (earlier_action.sa_handler == SIG_IGN || earlier_action.sa_handler == SIG_DFL) {
    // A fault cannot be ignored: the default action ends the program, with its core dump, once
    // the faulting instruction runs again. A SIGBUS that somebody sent is sent again.
    std::signal(signal, SIG_DFL);
    if (info->si_code <= 0) {
      std::raise(signal);
    }
    return;
  }
  if ((earlier_action.sa_flags & SA_SIGINFO) != 0) {
    earlier_action.sa_sigaction(signal, info, context);
  } else {
    earlier_action.sa_handler(signal);
  }
}

void on_bus_error(int signal, siginfo_t* info, void* context) {
  Guard* guard = active_guard;
  const auto* address = static_cast<const char*>(info->si_addr);
  if (guard != nullptr && info->si_code > 0 && address >= guard->begin && address < guard->end) {
    siglongjmp(guard->resume, 1);
  }
  pass_on(signal, info, context);
}

// Once per process: installing again over a handler that chained to ours would make the two call
// each other.
void install_handler() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    struct sigaction ours {};
    ours.sa_sigaction = on_bus_error;
    ours.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
    sigemptyset(&ours.sa_mask);
    sigaction(SIGBUS, &ours, &earlier_action);
  });
}

}  // namespace

bool run_reading_mapping(const void* begin, std::size_t size, void (*work)(void*), void* context) {
  install_handler();
  Guard guard;
  guard.begin = static_cast<const char*>(begin);
  guard.end = guard.begin + size;
  guard.outer = active_guard;
  // The signal mask is saved so that the jump back leaves SIGBUS unblocked, as it was.
  if (sigsetjmp(guard.resume, 1) != 0) {
    active_guard = guard.outer;
    return false;
  }
  // No object with a destructor may live in this frame after the jump point: the jump back would
  // skip it. Hence the handler below rather than a scope guard.
  active_guard = &guard;
  try {
    work(context);
  } catch (...) {
    active_guard = guard.outer;
    throw;
  }
  active_guard = guard.outer;
  return true;
}

}  // namespace tarnvell::hasher::detail
