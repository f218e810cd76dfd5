#pragma once
// What a link's reader has posted and the engine not yet handled. A reader that runs ahead of
// the engine waits here for room instead of piling reports up in the engine's queue.
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>

#include "core/link/reports.h"

namespace quillimar::link {

// Each report is counted with this much for its keeping, beyond its text.
inline constexpr std::size_t report_overhead = 256;
inline constexpr std::size_t max_reports_in_flight_bytes = 4 * 1024 * 1024;

class ReportBudget : public std::enable_shared_from_this<ReportBudget> {
 public:
  explicit ReportBudget(std::size_t limit = max_reports_in_flight_bytes) : limit_(limit) {}

  // Waits until the bytes fit (one report alone always does); the hold gives them back when
  // the last copy of the report is gone. Nothing once the budget is closed.
  ReportHold take(std::size_t bytes);
  // Wakes a waiting reader for good: the link is closing.
  void close();

 private:
  void give_back(std::size_t bytes);

  const std::size_t limit_;
  std::mutex mutex_;
  std::condition_variable room_;
  std::size_t in_flight_ = 0;
  bool closed_ = false;
};

}  // namespace quillimar::link
