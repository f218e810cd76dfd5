#pragma once
// What the two halves of a link share: its number, clock and close sentences, the one close,
// the ids either side canceled, whether sending is sealed, and the way reports reach the engine.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/clock.h"
#include "core/link/link.h"
#include "core/link/report_budget.h"
#include "core/link/reports.h"

namespace quillimar::link {

class LinkState {
 public:
  LinkState(ClosableTransport& transport, std::uint32_t number, ReportSink sink, Clock& clock,
            CloseTexts texts);

  std::uint32_t number() const { return number_; }
  Clock& clock() const { return clock_; }
  const CloseTexts& texts() const { return texts_; }

  // A half hands over how to wake its thread before any thread starts.
  void on_close(std::function<void()> wake) { wakes_.push_back(std::move(wake)); }
  bool closed() const { return closed_; }
  // The first close shuts the transport down, wakes both halves and reports Closed with its
  // reason; later calls do nothing.
  void close(std::string reason);
  // The same without a report (a link that never started); true for the first close.
  bool shut_down();

  // What the reader read waits for the engine to catch up; a closing link holds nobody back.
  void post(LinkReport report);

  void cancel(FileId id);
  bool canceled(FileId id) const;

  void sending_is_sealed() { sending_sealed_ = true; }
  bool sending_sealed() const { return sending_sealed_; }

 private:
  ClosableTransport& transport_;
  const std::uint32_t number_;
  const ReportSink sink_;
  Clock& clock_;
  const CloseTexts texts_;
  const std::shared_ptr<ReportBudget> budget_ = std::make_shared<ReportBudget>();
  std::vector<std::function<void()>> wakes_;
  std::atomic<bool> closed_{false};
  std::atomic<bool> sending_sealed_{false};

  mutable std::mutex canceled_mutex_;
  std::unordered_set<FileId> canceled_;
  std::deque<FileId> canceled_order_;
};

}  // namespace quillimar::link
