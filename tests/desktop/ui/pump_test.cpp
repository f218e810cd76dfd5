// The UI event pump: one wake-up for many events, no handler inside the handler, and only
// engine news, camera news and timers while a menu or a dialog is open.
#include <gtest/gtest.h>

#include "desktop/ui_pump.h"

namespace quillimar::desktop {
namespace {

std::string name(const UiEvent& e) {
  if (std::holds_alternative<ui_event::EngineEvents>(e)) return "engine";
  if (std::holds_alternative<ui_event::Timer>(e)) return "timer";
  if (std::holds_alternative<ui_event::TrayIcon>(e)) return "tray";
  if (auto* m = std::get_if<ui_event::MenuChosen>(&e)) return "menu " + std::to_string(m->id);
  if (std::holds_alternative<ui_event::Command>(e)) return "command";
  return "other";
}

TEST(UiPump, OneWakeUpUntilItArrivesAndAFailedPostIsRetried) {
  int posts = 0;
  bool post_works = false;
  UiPump pump([&] {
    ++posts;
    return post_works;
  });
  pump.post(ui_event::Timer{1});
  pump.post(ui_event::Timer{2});  // the failed post cleared the flag: try again
  EXPECT_EQ(posts, 2);
  post_works = true;
  pump.post(ui_event::Timer{3});
  pump.post(ui_event::Timer{4});
  EXPECT_EQ(posts, 3);
  pump.woken();
  pump.post(ui_event::Timer{5});
  EXPECT_EQ(posts, 4);
}

TEST(UiPump, ModalFilterAndReEntryGuard) {
  UiPump pump([] { return true; });
  std::vector<std::string> handled;
  UiPump::RunModal run_menu;
  const UiPump::Handle handle = [&](UiEvent e) -> AfterAction {
    handled.push_back(name(e));
    if (!std::holds_alternative<ui_event::TrayIcon>(e)) return after::Nothing{};
    // A nested pump while the handler runs does nothing.
    pump.post(ui_event::Timer{9});
    pump.pump([&](UiEvent) -> AfterAction { ADD_FAILURE() << "handler entered twice"; return after::Nothing{}; },
              run_menu);
    return after::PopupMenu{};
  };
  run_menu = [&](const AfterAction&) -> std::optional<UiEvent> {
    // The menu's own loop dispatches messages: they post events and pump again.
    pump.post(ui_event::Command{1, 20});
    pump.post(ui_event::EngineEvents{});
    pump.pump(handle, run_menu);
    return ui_event::MenuChosen{40};
  };
  pump.post(ui_event::TrayIcon{});
  pump.pump(handle, run_menu);
  // Inside the menu only the engine event and the timers ran; the command waited for the
  // menu to close and came before the menu's answer.
  EXPECT_EQ(handled, (std::vector<std::string>{"tray", "timer", "engine", "command", "menu 40"}));
}

}  // namespace
}  // namespace quillimar::desktop
