#include "desktop/ui_pump.h"

namespace quillimar::desktop {

bool handled_while_modal(const UiEvent& event) {
  return std::holds_alternative<ui_event::EngineEvents>(event) || std::holds_alternative<ui_event::CameraNews>(event) ||
         std::holds_alternative<ui_event::Timer>(event);
}

void UiPump::post(UiEvent event) {
  queue_.push_back(std::move(event));
  if (wake_posted_) return;
  wake_posted_ = true;
  if (!post_wake_()) wake_posted_ = false;
}

void UiPump::pump(const Handle& handle, const RunModal& run_modal) {
  if (handling_) return;
  std::deque<UiEvent> set_aside;
  while (!queue_.empty()) {
    UiEvent event = std::move(queue_.front());
    queue_.pop_front();
    if (modal_open_ && !handled_while_modal(event)) {
      set_aside.push_back(std::move(event));
      continue;
    }
    handling_ = true;
    AfterAction action = handle(std::move(event));
    handling_ = false;
    // One modal thing at a time: a nested pump cannot open another.
    if (std::holds_alternative<after::Nothing>(action) || modal_open_) continue;
    modal_open_ = true;
    std::optional<UiEvent> answer = run_modal(action);
    modal_open_ = false;
    if (answer) queue_.push_back(std::move(*answer));
  }
  queue_.insert(queue_.begin(), std::make_move_iterator(set_aside.begin()), std::make_move_iterator(set_aside.end()));
}

}  // namespace quillimar::desktop
