#pragma once
// The phone's network a join made, shared by the joining thread and whoever leaves: a leave
// takes the record, and a join that finds its own gone knows it was left meanwhile. `key` is
// the member that tells one join's record from another's. A leave runs under a lock of its own,
// so that a second one meanwhile (the program's last, before it ends) returns only once the
// first is done.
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
  bool holds(const Key& which) {
    std::lock_guard lock(lock_);
    return joined_ && (*joined_).*key == which;
  }
  // Undoes the join on record (only this join's, for leave_if).
  template <typename Undo>
  void leave(Undo undo) {
    std::lock_guard leaving(leaving_);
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

  std::mutex leaving_;
  std::mutex lock_;
  std::optional<Joined> joined_;
};

}  // namespace quillimar::desktop::joining
