// A bounded multi-producer, single-consumer channel for the file pipeline.
//
// It closes from either end: when every sender has called close_sender() the receiver drains what
// is queued and then sees Closed; when the receiver calls close_receiver() queued values are
// dropped and every send fails at once, including a blocked one. Thread-safe.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

namespace tarnvell::hasher::detail {

enum class RecvStatus { value, timeout, closed };

template <class T>
class Channel {
 public:
  Channel(std::size_t capacity, std::size_t senders) : capacity_(capacity), senders_(senders) {}

  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // Waits for room. False (value dropped) when the receiver has gone.
  bool send(T value) {
    std::unique_lock lock(mutex_);
    not_full_.wait(lock, [&] { return !receiver_open_ || queue_.size() < capacity_; });
    if (!receiver_open_) {
      return false;
    }
    queue_.push_back(std::move(value));
    not_empty_.notify_one();
    return true;
  }

  // Never waits. On failure (full, or the receiver has gone) `value` is left with the caller.
  bool try_send(T& value) {
    std::lock_guard lock(mutex_);
    if (!receiver_open_ || queue_.size() >= capacity_) {
      return false;
    }
    queue_.push_back(std::move(value));
    not_empty_.notify_one();
    return true;
  }

  // Waits until a value arrives or every sender has closed and the queue is empty.
  std::optional<T> recv() {
    std::unique_lock lock(mutex_);
    not_empty_.wait(lock, [&] { return !queue_.empty() || senders_ == 0; });
    return pop_locked();
  }

  std::optional<T> try_recv() {
    std::lock_guard lock(mutex_);
    return pop_locked();
  }

  RecvStatus recv_for(std::chrono::nanoseconds timeout, std::optional<T>& out) {
    std::unique_lock lock(mutex_);
    const bool ready =
        not_empty_.wait_for(lock, timeout, [&] { return !queue_.empty() || senders_ == 0; });
    if (!ready) {
      return RecvStatus::timeout;
    }
    out = pop_locked();
    return out ? RecvStatus::value : RecvStatus::closed;
  }

  void close_sender() {
    std::lock_guard lock(mutex_);
    if (senders_ > 0) {
      --senders_;
    }
    not_empty_.notify_all();
  }

  void close_receiver() {
    std::deque<T> dropped;
    {
      std::lock_guard lock(mutex_);
      receiver_open_ = false;
      dropped.swap(queue_);
      not_full_.notify_all();
    }
    // `dropped` is destroyed here, outside the lock: a value's destructor may use other channels.
  }

 private:
  std::optional<T> pop_locked() {
    if (queue_.empty()) {
      return std::nullopt;
    }
    std::optional<T> value(std::move(queue_.front()));
    queue_.pop_front();
    not_full_.notify_one();
    return value;
  }

  std::mutex mutex_;
  std::condition_variable not_full_;
  std::condition_variable not_empty_;
  std::deque<T> queue_;
  std::size_t capacity_;
  std::size_t senders_;
  bool receiver_open_ = true;
};

}  // namespace tarnvell::hasher::detail
