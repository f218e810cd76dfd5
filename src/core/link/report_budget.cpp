/*
 * Blocks a caller until its bytes fit under the limit, and ties their return to a shared_ptr
 * deleter that wakes the waiters.
 */
#include "core/link/report_budget.h"

namespace quillimar::link {

// The budget must itself be owned by a shared_ptr, or shared_from_this throws.
ReportHold ReportBudget::take(std::size_t bytes) {
  std::unique_lock lock(mutex_);
  room_.wait(lock, [&] { return closed_ || in_flight_ == 0 || in_flight_ + bytes <= limit_; });
  if (closed_) return nullptr;
  in_flight_ += bytes;
  // The hold keeps the budget alive, not the link.
  return ReportHold(static_cast<void*>(this), [self = shared_from_this(), bytes](void*) { self->give_back(bytes); });
}

void ReportBudget::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  room_.notify_all();
}

void ReportBudget::give_back(std::size_t bytes) {
  {
    std::lock_guard lock(mutex_);
    in_flight_ -= bytes;
  }
  room_.notify_all();
}

}  // namespace quillimar::link
