// The pool of blocking worker threads that background commands run on. Work never runs on the
// main loop. Threads are created on demand up to a limit and leave after a while idle.
#pragma once

#include <glib.h>

#include <functional>

namespace tarnvell::shell {

class WorkerPool {
 public:
  explicit WorkerPool(int max_threads);
  ~WorkerPool();  // waits for queued and running work
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void spawn(std::function<void()> work);

 private:
  GThreadPool* pool_;
};

}  // namespace tarnvell::shell
