#pragma once
// The UI thread's event queue and its pump. Window procedures post events; the pump feeds
// them one at a time to the handler and runs what the handler asks for afterwards (a menu, a
// file dialog) outside any window procedure. Modal loops dispatch messages, so the pump may
// be entered again: it never runs the handler twice at once, and while something modal is
// open it handles only the events that cannot wait.
#include <deque>
#include <functional>
#include <optional>

#include "desktop/ui_event.h"

namespace quillimar::desktop {

class UiPump {
 public:
  using Handle = std::function<AfterAction(UiEvent)>;
  // Runs a menu or a dialog; gives the event that carries its answer.
  using RunModal = std::function<std::optional<UiEvent>(const AfterAction&)>;

  // post_wake posts the wake-up message; false when posting failed.
  explicit UiPump(std::function<bool()> post_wake) : post_wake_(std::move(post_wake)) {}

  void post(UiEvent event);
  // The wake-up message arrived.
  void woken() { wake_posted_ = false; }
  void pump(const Handle& handle, const RunModal& run_modal);

  // The handler runs now: the UI state is in use.
  bool handling() const { return handling_; }
  bool modal_open() const { return modal_open_; }

 private:
  std::function<bool()> post_wake_;
  std::deque<UiEvent> queue_;
  bool wake_posted_ = false;
  bool handling_ = false;
  bool modal_open_ = false;
};

}  // namespace quillimar::desktop
