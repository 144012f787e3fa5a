// The blocking worker threads that background commands run on, so a hash, an export or the help
// document never holds up the main loop. Workers is what the command table hands work to (tests
// put their own there); WorkerPool is the process's pool: threads start on demand up to a limit,
// further work waits in order, and a thread that has been idle for a while leaves.
//
// spawn() is safe from any thread. The pool's destructor waits for queued and running work.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace tarnvell::core {

class Workers {
 public:
  virtual ~Workers() = default;
  // Runs `work` on another thread, never the caller's. Throws std::system_error when no thread
  // can be started to run it.
  virtual void spawn(std::function<void()> work) = 0;
};

class WorkerPool final : public Workers {
 public:
  explicit WorkerPool(std::size_t max_threads,
                      std::chrono::milliseconds idle_time = std::chrono::seconds(10));
  ~WorkerPool() override;
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void spawn(std::function<void()> work) override;

 private:
  using Thread = std::list<std::thread>::iterator;

  void serve(Thread self);

  const std::size_t max_threads_;
  const std::chrono::milliseconds idle_time_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable left_;
  std::deque<std::function<void()>> queue_;
  std::list<std::thread> running_;
  // Threads that left after idling, joined by the next spawn() or the destructor.
  std::list<std::thread> finished_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace tarnvell::core
