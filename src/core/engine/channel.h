#pragma once
// The engine's input: an unbounded queue with many senders and one receiver. Sending never
// blocks; the receiver waits with a deadline. When every sender is gone the receiver hears
// so, and when the receiver is gone sends are dropped.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "core/clock.h"

namespace quillimar::engine {

namespace detail {
template <typename T>
struct ChannelState {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<T> items;
  std::size_t senders = 0;
  bool receiver_alive = true;
};
}  // namespace detail

enum class ReceiveStatus { received, timed_out, disconnected };

template <typename T>
class Sender {
 public:
  Sender() = default;
  explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) { attach(); }
  Sender(const Sender& other) : state_(other.state_) { attach(); }
  Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
  Sender& operator=(const Sender& other) {
    if (this != &other) {
      detach();
      state_ = other.state_;
      attach();
    }
    return *this;
  }
  Sender& operator=(Sender&& other) noexcept {
    if (this != &other) {
      detach();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ~Sender() { detach(); }

  // False when the receiver is gone (the value is dropped).
  bool send(T value) const {
    if (!state_) return false;
    {
      std::lock_guard lock(state_->mutex);
      if (!state_->receiver_alive) return false;
      state_->items.push_back(std::move(value));
    }
    state_->changed.notify_one();
    return true;
  }

  explicit operator bool() const { return state_ != nullptr; }

 private:
  void attach() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    ++state_->senders;
  }
  void detach() {
    if (!state_) return;
    bool last = false;
    {
      std::lock_guard lock(state_->mutex);
      last = --state_->senders == 0;
    }
    if (last) state_->changed.notify_all();
    state_.reset();
  }
  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <typename T>
class Receiver {
 public:
  using Clock = std::chrono::steady_clock;

  explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&&) noexcept = default;
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    state_->receiver_alive = false;
    state_->items.clear();
  }

  // Waits until a value arrives, the deadline passes, or every sender is gone (values
  // already queued are still handed out first).
  ReceiveStatus receive_until(Clock::time_point deadline, std::optional<T>& out) {
    std::unique_lock lock(state_->mutex);
    state_->changed.wait_until(lock, deadline, [&] { return ready(); });
    return take(out);
  }

  // As above, the deadline read on `clock`; with no deadline only a value or the last sender
  // leaving ends the wait.
  ReceiveStatus receive_until(quillimar::Clock& clock, std::optional<quillimar::Instant> deadline,
                              std::optional<T>& out) {
    std::unique_lock lock(state_->mutex);
    if (deadline) {
      clock.wait_until(state_->changed, lock, *deadline, [&] { return ready(); });
    } else {
      state_->changed.wait(lock, [&] { return ready(); });
    }
    return take(out);
  }

  std::optional<T> receive_for(Clock::duration wait) {
    std::optional<T> value;
    receive_until(Clock::now() + wait, value);
    return value;
  }

  std::optional<T> try_receive() {
    std::lock_guard lock(state_->mutex);
    if (state_->items.empty()) return std::nullopt;
    T value = std::move(state_->items.front());
    state_->items.pop_front();
    return value;
  }

 private:
  // Called with the lock held.
  bool ready() const { return !state_->items.empty() || state_->senders == 0; }
  ReceiveStatus take(std::optional<T>& out) {
    if (!state_->items.empty()) {
      out.emplace(std::move(state_->items.front()));
      state_->items.pop_front();
      return ReceiveStatus::received;
    }
    return state_->senders == 0 ? ReceiveStatus::disconnected : ReceiveStatus::timed_out;
  }

  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <typename T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
  auto state = std::make_shared<detail::ChannelState<T>>();
  return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace quillimar::engine
