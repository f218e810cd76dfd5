/*
 * Keeps the indexes as half-open runs that never touch, so a lookup needs only the last run
 * starting at or before the index, and an insert changes at most two runs.
 */
#include "core/engine/index_set.h"

namespace quillimar::engine {

bool IndexSet::contains(std::uint64_t index) const {
  auto after = runs_.upper_bound(index);
  if (after == runs_.begin()) return false;
  return index < std::prev(after)->second;
}

void IndexSet::insert(std::uint64_t index) {
  if (contains(index)) return;
  auto next = runs_.upper_bound(index);
  const bool joins_next = next != runs_.end() && next->first == index + 1;
  if (next != runs_.begin()) {
    auto before = std::prev(next);
    // With runs 0-3 and 4-6, ends excluded, inserting 3 closes the gap and leaves 0-6.
    if (before->second == index) {
      before->second = joins_next ? next->second : index + 1;
      if (joins_next) runs_.erase(next);
      return;
    }
  }
  const std::uint64_t end = joins_next ? next->second : index + 1;
  if (joins_next) runs_.erase(next);
  runs_.emplace(index, end);
}

std::uint64_t IndexSet::first_missing() const {
  if (runs_.empty() || runs_.begin()->first > 0) return 0;
  return runs_.begin()->second;
}

}  // namespace quillimar::engine
