#pragma once
// The phone's network a join made, shared by the joining thread and whoever leaves: a leave
// takes the record, and a join that finds its own gone knows it was left meanwhile. `key` is
// the member that tells one join's record from another's.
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
  std::optional<Joined> take_if(const Key& which) {
    std::lock_guard lock(lock_);
    if (!joined_ || (*joined_).*key != which) return std::nullopt;
    return std::exchange(joined_, std::nullopt);
  }
  std::optional<Joined> take() {
    std::lock_guard lock(lock_);
    return std::exchange(joined_, std::nullopt);
  }

 private:
  std::mutex lock_;
  std::optional<Joined> joined_;
};

}  // namespace quillimar::desktop::joining
