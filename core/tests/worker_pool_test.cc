/*
 * Tests WorkerPool through spawn and its destructor. The cases cover the limit on concurrent work,
 * first-in-first-out order beyond that limit, and a destructor that waits for both running and
 * queued work. They also cover threads that leave after idling and a pool that keeps working after
 * a piece throws. Each test ends the pool's scope, or resets it, before checking the counters its
 * pieces shared by reference.
 */
#include "core/runtime/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/testing/fakes.h"

namespace tarnvell::core {
namespace {

using namespace std::chrono_literals;

// A gate the work waits at until the test opens it.
class Gate {
 public:
  void wait() {
    std::unique_lock lock(mutex_);
    // The predicate covers spurious wakeups and an open() that happened before wait().
    opened_.wait(lock, [this] { return open_; });
  }

  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

TEST(WorkerPool, RunsEveryPieceOffTheCallingThreadAndNeverMoreThanTheLimitAtOnce) {
  std::atomic<int> running = 0;
  std::atomic<int> most = 0;
  std::atomic<int> done = 0;
  std::atomic<int> on_caller = 0;
  const auto caller = std::this_thread::get_id();
  {
    WorkerPool pool(3);
    for (int i = 0; i < 60; ++i) {
      pool.spawn([&] {
        const int now = ++running;
        int seen = most.load();
        // Raises `most` to `now` only when higher; a failed exchange reloads `seen`, so the loop
        // ends once most >= now.
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        on_caller += std::this_thread::get_id() == caller ? 1 : 0;
        std::this_thread::sleep_for(1ms);
        --running;
        ++done;
      });
    }
  }
  // These counts are final only because the pool's destructor at the closing brace waited for all
  // 60 pieces.
  EXPECT_EQ(done, 60);
  EXPECT_EQ(on_caller, 0);
  EXPECT_LE(most, 3);
  EXPECT_GE(most, 1);
}

TEST(WorkerPool, WorkBeyondTheLimitWaitsItsTurnInOrder) {
  std::mutex mutex;
  std::vector<int> order;
  Gate gate;
  {
    WorkerPool pool(1);
    // With a limit of 1, this piece holds the only thread, so all five later pieces queue until
    // the gate opens.
    pool.spawn([&] { gate.wait(); });
    for (int i = 0; i < 5; ++i) {
      pool.spawn([&, i] {
        std::lock_guard lock(mutex);
        order.push_back(i);
      });
    }
    gate.open();
  }
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(WorkerPool, TheDestructorWaitsForRunningAndQueuedWork) {
  std::atomic<int> done = 0;
  Gate gate;
  std::optional<WorkerPool> pool(std::in_place, 2);
  for (int i = 0; i < 6; ++i) {
    pool->spawn([&] {
      gate.wait();
      ++done;
    });
  }
  std::thread opener([&] {
    std::this_thread::sleep_for(20ms);
    gate.open();
  });
  // All six pieces are blocked at the gate here, so done == 6 holds only if the destructor waited
  // until the opener ran 20ms later.
  pool.reset();
  EXPECT_EQ(done, 6);
  opener.join();
}

TEST(WorkerPool, AThreadLeavesAfterIdlingAndANewOneStartsForLaterWork) {
  const std::size_t before = testing::thread_count();
  WorkerPool pool(4, 20ms);
  std::atomic<int> done = 0;
  pool.spawn([&] { ++done; });
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // This loop waits up to 10s, until the work is done and the idle thread has left.
  while ((done < 1 || testing::thread_count() > before) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(testing::thread_count(), before);
  pool.spawn([&] { ++done; });
  while (done < 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(done, 2);
}

TEST(WorkerPool, WorkThatThrowsLeavesThePoolWorking) {
  std::atomic<int> done = 0;
  {
    WorkerPool pool(1);
    // The throwing piece runs first on the single thread, so done == 1 shows the same pool ran the
    // next piece.
    pool.spawn([] { throw std::runtime_error("broken work"); });
    pool.spawn([&] { ++done; });
  }
  EXPECT_EQ(done, 1);
}

}  // namespace
}  // namespace tarnvell::core
