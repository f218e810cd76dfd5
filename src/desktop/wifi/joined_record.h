#pragma once
// The phone's network a join made, shared by the joining thread and whoever leaves: a leave
// takes the record, and a join that finds its own gone knows it was left meanwhile. `key` is
// the member that tells one join's record from another's. A leave runs under a lock of its own,
// so that a second one meanwhile (the program's last, before it ends) returns only once the
// first is done. A join whose add is still on its way when a leave comes is waited for (a
// while), so that what it adds is undone too.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace quillimar::desktop::joining {

template <typename Joined, auto key>
class JoinedRecord {
 public:
  using Key = std::remove_cvref_t<decltype(std::declval<Joined>().*key)>;

  void store(Joined joined) {
    std::lock_guard lock(lock_);
    joined_ = std::move(joined);
  }
  // Before asking the system to add the network; then added() with what it made (nothing when
  // it failed), which is false when a leave came meanwhile: that leave undoes it.
  void adding() {
    std::lock_guard lock(lock_);
    adding_ = true;
    left_meanwhile_ = false;
  }
  bool added(std::optional<Joined> joined) {
    std::lock_guard lock(lock_);
    if (joined) joined_ = std::move(joined);
    adding_ = false;
    settled_.notify_all();
    return !left_meanwhile_;
  }
  bool holds(const Key& which) {
    std::lock_guard lock(lock_);
    return joined_ && (*joined_).*key == which;
  }
  // Undoes the join on record (only this join's, for leave_if).
  template <typename Undo>
  void leave(Undo undo) {
    std::lock_guard leaving(leaving_);
    {
      std::unique_lock lock(lock_);
      if (adding_) {
        left_meanwhile_ = true;
        settled_.wait_for(lock, add_settles_within, [this] { return !adding_; });
      }
    }
    if (auto joined = take(nullptr)) undo(*joined);
  }
  template <typename Undo>
  void leave_if(const Key& which, Undo undo) {
    std::lock_guard leaving(leaving_);
    if (auto joined = take(&which)) undo(*joined);
  }

 private:
  std::optional<Joined> take(const Key* which) {
    std::lock_guard lock(lock_);
    if (!joined_ || (which && (*joined_).*key != *which)) return std::nullopt;
    return std::exchange(joined_, std::nullopt);
  }

  // A system asking the person (for a password, say) may take longer; past this a leave goes
  // on without it.
  static constexpr std::chrono::seconds add_settles_within{10};

  std::mutex leaving_;
  std::mutex lock_;
  std::condition_variable settled_;
  std::optional<Joined> joined_;
  bool adding_ = false;
  bool left_meanwhile_ = false;
};

}  // namespace quillimar::desktop::joining
