// scenes.exe LANGUAGE SCENE...: plays each named scene on the program's real windows (its
// toolkit, window classes and event handler) and holds it for a picture. For each scene it
// prints "picture NAME LEFT TOP WIDTH HEIGHT" (the pictured window on the screen, in pixels),
// before it "code NAME LINK" when the picture shows a QR code that must read as LINK, and waits
// for a line on its input before the next; "end" when all are done.
#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <iostream>
#include <string>
#include <thread>

#include <objbase.h>

#include "app/settings/settings.h"
#include "core/engine/channel.h"
#include "core/i18n/i18n.h"
#include "driver_arguments.h"
#include "fresh_state.h"
#include "scene_table.h"
#include "win/os/program.h"

namespace quillimar::scenes {

namespace {

using win::os::Program;
using win::os::program;

constexpr UINT wm_scene_task = WM_APP + 40;
constexpr auto window_wait = std::chrono::seconds(20);
constexpr auto paint_settle = std::chrono::milliseconds(400);

DWORD ui_thread = 0;

// Runs a task on the UI thread and waits for it. Only while no menu is open: a menu's own
// loop drops thread messages.
template <typename Result>
Result on_ui(std::function<Result()> task) {
  std::packaged_task<Result()> job(std::move(task));
  std::future<Result> done = job.get_future();
  std::function<void()> run = [&job] { job(); };
  PostThreadMessageW(ui_thread, wm_scene_task, 0, reinterpret_cast<LPARAM>(&run));
  return done.get();
}

// A fresh UI: no windows, nothing received, the engine's first state.
void reset(Program& p) {
  p.toolkit->destroy_main_window();
  p.toolkit->close_progress();
  p.state = fresh_state(p.state);
  p.state.engine_events->take_all();
}

void play(Program& p, const Step& step) {
  win::os::post_ui_event(deliver(step, p.state, *p.toolkit));
  win::os::pump_ui_events();
}

RECT painted(HWND window) {
  RECT r{};
  if (window == nullptr) return r;
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  GetWindowRect(window, &r);
  return r;
}

HWND open_menu_window() {
  HWND menu = FindWindowW(L"#32768", nullptr);
  return menu != nullptr && IsWindowVisible(menu) ? menu : nullptr;
}

template <typename Ready>
bool wait_for(Ready ready) {
  const auto end = std::chrono::steady_clock::now() + window_wait;
  while (!ready()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// The menu at the tray's corner, as a right click there opens it; its picture takes in the
// corner below it, where the icon sits.
RECT open_tray_menu() {
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int x = work.right - 8, y = work.bottom;
  // Posted, not pumped: the menu's own loop runs once this task has returned.
  on_ui<void>([x, y] { win::os::post_ui_event(desktop::ui_event::TrayIcon{desktop::tray_context_menu, x, y}); });
  RECT r{};
  if (!wait_for([] { return open_menu_window() != nullptr; })) return r;
  std::this_thread::sleep_for(paint_settle);
  GetWindowRect(open_menu_window(), &r);
  r.right = std::max<LONG>(r.right, GetSystemMetrics(SM_CXSCREEN));
  r.bottom = std::max<LONG>(r.bottom, GetSystemMetrics(SM_CYSCREEN));
  return r;
}

void close_tray_menu() {
  if (HWND menu = open_menu_window()) PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
  wait_for([] { return open_menu_window() == nullptr; });
}

void direct(const std::vector<const Scene*>& scenes) {
  for (const Scene* scene : scenes) {
    RECT r = on_ui<RECT>([scene] {
      Program& p = program();
      reset(p);
      for (const Step& step : scene->steps) play(p, step);
      if (scene->picture == Picture::main_window) return painted(reinterpret_cast<HWND>(p.toolkit->main_window()));
      if (scene->picture == Picture::progress_window) return painted(p.toolkit->progress_window());
      return RECT{};
    });
    if (scene->picture == Picture::tray_menu) {
      r = open_tray_menu();
    } else {
      std::this_thread::sleep_for(paint_settle);
    }
    if (scene->code_link) std::cout << "code " << scene->name << ' ' << *scene->code_link << '\n';
    std::cout << "picture " << scene->name << ' ' << r.left << ' ' << r.top << ' ' << r.right - r.left << ' '
              << r.bottom - r.top << std::endl;
    std::string next;
    std::getline(std::cin, next);
    if (scene->picture == Picture::tray_menu) close_tray_menu();
  }
  std::cout << "end" << std::endl;
  PostThreadMessageW(ui_thread, WM_QUIT, 0, 0);
}

// The program's loop, less its dialog keys, plus the director's tasks; the progress window's
// closing timer is dropped so that "Done." stays for its picture.
void run_loop() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.hwnd == nullptr && message.message == wm_scene_task) {
      (*reinterpret_cast<std::function<void()>*>(message.lParam))();
      continue;
    }
    const bool progress_timer = message.message == WM_TIMER && message.hwnd == program().tray &&
                                message.wParam == static_cast<WPARAM>(desktop::TimerId::close_progress);
    if (progress_timer) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
    win::os::pump_ui_events();
  }
}

int run(int argc, char** argv) {
  std::optional<std::vector<const Scene*>> chosen = scenes_from_arguments(argc, argv);
  if (!chosen) return 2;
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  SetProcessDefaultLayout(i18n::current_layout().right_to_left ? LAYOUT_RTL : 0);
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  win::os::set_up_windows(GetModuleHandleW(nullptr));
  Program& p = program();
  // Commands the scenes' windows send go nowhere: no engine runs.
  auto [commands, unread] = engine::make_channel<engine::EngineMessage>();
  p.state.commands = commands;
  HWND tray = p.tray;
  p.state.engine_events =
      std::make_shared<desktop::EngineEventQueue>([tray] { PostMessageW(tray, win::os::wm_engine_events, 0, 0); });
  p.state.log = [](std::string) {};
  p.state.settings = app::default_settings();
  p.state.settings.name = pc_name;
  desktop::add_tray_icon(p.state, *p.toolkit);

  ui_thread = GetCurrentThreadId();
  MSG queue_made;
  PeekMessageW(&queue_made, nullptr, 0, 0, PM_NOREMOVE);
  std::thread director(direct, *chosen);
  run_loop();
  director.join();
  p.toolkit->remove_tray_icon();
  return 0;
}

}  // namespace

}  // namespace quillimar::scenes

int main(int argc, char** argv) { return quillimar::scenes::run(argc, argv); }
