#pragma once
// The reports of a link under test as the engine's channel hands them over.
#include <chrono>
#include <optional>
#include <string>

#include "core/engine/channel.h"
#include "core/link/reports.h"

namespace quillimar::testing {

class LinkReports {
 public:
  LinkReports() {
    auto [sender, receiver] = engine::make_channel<link::LinkMessage>();
    sender_.emplace(std::move(sender));
    receiver_.emplace(std::move(receiver));
  }

  link::ReportSink sink() {
    return [tx = *sender_](link::LinkMessage m) { tx.send(std::move(m)); };
  }

  // The next report of this kind, skipping the others.
  template <typename T>
  std::optional<T> next(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (auto got = receiver_->receive_for(deadline - std::chrono::steady_clock::now())) {
      if (auto* report = std::get_if<T>(&got->report)) return *report;
    }
    return std::nullopt;
  }

  // The next file report that is not progress.
  template <typename T>
  std::optional<T> outcome() {
    auto got = next<T>();
    while (got && got->kind == link::FileKind::Progress) got = next<T>();
    return got;
  }

  std::string closed_reason() {
    auto closed = next<link::Closed>();
    return closed ? closed->reason : "(not closed)";
  }

 private:
  std::optional<engine::Sender<link::LinkMessage>> sender_;
  std::optional<engine::Receiver<link::LinkMessage>> receiver_;
};

}  // namespace quillimar::testing
