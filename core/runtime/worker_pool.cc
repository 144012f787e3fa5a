#include "core/runtime/worker_pool.h"

#include <cstdio>
#include <exception>
#include <utility>

namespace tarnvell::core {
namespace {

void run_guarded(const std::function<void()>& work) {
  // Commands catch their own failures; anything that still escapes must not end the process
  // from a thread entry.
  try {
    work();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tarnvell: worker task failed: %s\n", error.what());
  } catch (...) {
    std::fprintf(stderr, "tarnvell: worker task failed\n");
  }
}

void join_all(std::list<std::thread>& threads) {
  for (auto& thread : threads) {
    thread.join();
  }
  threads.clear();
}

}  // namespace

WorkerPool::WorkerPool(std::size_t max_threads, std::chrono::milliseconds idle_time)
    : max_threads_(max_threads), idle_time_(idle_time) {}

WorkerPool::~WorkerPool() {
  std::list<std::thread> finished;
  {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    wake_.notify_all();
    left_.wait(lock, [this] { return running_.empty(); });
    finished.swap(finished_);
  }
  join_all(finished);
}

void WorkerPool::spawn(std::function<void()> work) {
  std::list<std::thread> finished;
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
    finished.swap(finished_);
    // Idle threads already woken for earlier work do not count twice.
    if (queue_.size() > idle_ && running_.size() < max_threads_) {
      const Thread self = running_.emplace(running_.end());
      try {
        // The new thread waits for the lock, so `*self` is set before it reads the list.
        *self = std::thread([this, self] { serve(self); });
      } catch (...) {
        running_.erase(self);
        if (running_.empty()) {
          // Nobody would ever run it.
          queue_.pop_back();
          throw;
        }
      }
    }
    wake_.notify_one();
  }
  join_all(finished);
}

void WorkerPool::serve(Thread self) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!queue_.empty()) {
      std::function<void()> work = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      run_guarded(work);
      // What the work captured (a reply among it) is released before the lock is taken again.
      work = nullptr;
      lock.lock();
      continue;
    }
    if (stopping_) {
      break;
    }
    ++idle_;
    const bool woken =
        wake_.wait_for(lock, idle_time_, [this] { return stopping_ || !queue_.empty(); });
    --idle_;
    if (!woken) {
      break;
    }
  }
  finished_.splice(finished_.end(), running_, self);
  left_.notify_all();
}

}  // namespace tarnvell::core
