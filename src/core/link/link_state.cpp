#include "core/link/link_state.h"

namespace quillimar::link {
namespace {

std::size_t read_report_size(const LinkReport& report) {
  if (const auto* in = std::get_if<MessageIn>(&report)) return report_overhead + in->text.size();
  if (const auto* file = std::get_if<FileIn>(&report)) return report_overhead + file->path.native().size();
  return 0;
}

}  // namespace

LinkState::LinkState(ClosableTransport& transport, std::uint32_t number, ReportSink sink, Clock& clock,
                     CloseTexts texts)
    : transport_(transport),
      number_(number),
      sink_(std::move(sink)),
      clock_(clock),
      texts_(std::move(texts)) {}

bool LinkState::shut_down() {
  if (closed_.exchange(true)) return false;
  transport_.shutdown();
  for (const auto& wake : wakes_) wake();
  budget_->close();
  return true;
}

void LinkState::close(std::string reason) {
  if (shut_down()) post(Closed{std::move(reason)});
}

void LinkState::post(LinkReport report) {
  if (!sink_) return;
  ReportHold hold;
  if (const std::size_t size = read_report_size(report); size > 0) hold = budget_->take(size);
  sink_(LinkMessage{number_, std::move(report), std::move(hold)});
}

void LinkState::cancel(FileId id) {
  std::lock_guard lock(canceled_mutex_);
  if (!canceled_.insert(id).second) return;
  canceled_order_.push_back(id);
  if (canceled_order_.size() > max_canceled_ids) {
    canceled_.erase(canceled_order_.front());
    canceled_order_.pop_front();
  }
}

bool LinkState::canceled(FileId id) const {
  std::lock_guard lock(canceled_mutex_);
  return canceled_.contains(id);
}

}  // namespace quillimar::link
