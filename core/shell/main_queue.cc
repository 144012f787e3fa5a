/*
 * Keeps one process-wide queue of work for the main loop behind a mutex, with at most one idle
 * source scheduled at a time.
 */
#include "core/shell/main_queue.h"

#include <glib.h>

#include <deque>
#include <mutex>

namespace tarnvell::shell {
namespace {

struct MainQueue {
  std::mutex mutex;
  std::deque<std::function<void()>> pending;
  bool scheduled = false;
};

MainQueue& queue() {
  static MainQueue* instance = new MainQueue();  // outlives every thread that may still post
  return *instance;
}

gboolean drain(gpointer) {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(queue().mutex);
    // The batch runs after the lock is released, so work may post more work; that lands in a fresh
    // batch on a new idle source and runs after this one.
    batch.swap(queue().pending);
    queue().scheduled = false;
  }
  for (auto& work : batch) {
    work();
  }
  return G_SOURCE_REMOVE;
}

}  // namespace

void run_on_main(std::function<void()> work) {
  std::lock_guard lock(queue().mutex);
  queue().pending.push_back(std::move(work));
  if (!queue().scheduled) {
    queue().scheduled = true;
    g_idle_add_full(G_PRIORITY_DEFAULT, drain, nullptr, nullptr);
  }
}

}  // namespace tarnvell::shell
