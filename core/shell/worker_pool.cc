#include "core/shell/worker_pool.h"

#include <glib.h>

#include <cstdio>
#include <exception>

namespace tarnvell::shell {
namespace {

void run_work(gpointer data, gpointer) {
  auto* work = static_cast<std::function<void()>*>(data);
  // Commands catch their own failures; anything that still escapes must not unwind through
  // GLib's thread code.
  try {
    (*work)();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tarnvell: worker task failed: %s\n", error.what());
  } catch (...) {
    std::fprintf(stderr, "tarnvell: worker task failed\n");
  }
  delete work;
}

}  // namespace

WorkerPool::WorkerPool(int max_threads)
    : pool_(g_thread_pool_new(run_work, nullptr, max_threads, FALSE, nullptr)) {
  g_thread_pool_set_max_idle_time(10'000);
}

WorkerPool::~WorkerPool() { g_thread_pool_free(pool_, FALSE, TRUE); }

void WorkerPool::spawn(std::function<void()> work) {
  g_thread_pool_push(pool_, new std::function<void()>(std::move(work)), nullptr);
}

}  // namespace tarnvell::shell
