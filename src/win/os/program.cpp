#include "win/os/program.h"

#include "desktop/arguments.h"
#include "win/os/controls.h"
#include "win/os/modal.h"
#include "win/os/picture_control.h"
#include "desktop/screens/settings_screen.h"

namespace quillimar::win::os {

namespace {

WindowId id_of(HWND window) { return reinterpret_cast<WindowId>(window); }

// Posts the event and runs the pump, as every window procedure does after posting.
LRESULT posted(UiEvent event) {
  post_ui_event(std::move(event));
  pump_ui_events();
  return 0;
}

LRESULT CALLBACK tray_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  Program& p = program();
  switch (message) {
    case WM_COPYDATA: {
      const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(l);
      // Any program can send WM_COPYDATA, so data with another tag goes on to DefWindowProcW
      // unread.
      if (data == nullptr || data->dwData != hand_over_tag) break;
      posted(ui_event::Arguments{read_hand_over(data->lpData, data->cbData)});
      return TRUE;
    }
    case WM_QUERYENDSESSION: return TRUE;
    case WM_ENDSESSION:
      // w is zero when the end of the session was called off after WM_QUERYENDSESSION, and then
      // nothing is posted.
      if (w) posted(ui_event::SessionEnding{});
      return 0;
    case WM_TIMER:
      // Windows timers repeat until killed, so this makes each one fire once. Killing comes before
      // posting because the handler may start a timer with the same id again.
      KillTimer(window, w);
      return posted(ui_event::Timer{static_cast<int>(w)});
    case wm_engine_events: return posted(ui_event::EngineEvents{});
    case wm_camera_news: return posted(ui_event::CameraNews{});
    case wm_update_news: return posted(ui_event::UpdateNews{});
    case wm_firewall_news: return posted(ui_event::FirewallNews{});
    case wm_tray_icon:
      // The coordinates are signed: a screen left of the main one gives negative values, so 0xFFF6
      // must become -10 and not 65526.
      return posted(ui_event::TrayIcon{LOWORD(l), static_cast<short>(LOWORD(w)), static_cast<short>(HIWORD(w))});
    case wm_ui_events:
      if (p.pump) p.pump->woken();
      pump_ui_events();
      return 0;
    default:
      // taskbar_created is 0 until it is registered, hence the test that keeps message 0 from
      // matching it.
      if (message != 0 && message == p.taskbar_created) return posted(ui_event::TaskbarCreated{});
  }
  return DefWindowProcW(window, message, w, l);
}

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    // The message may reach a child panel of the same class, so the event names the top-level
    // window. DefWindowProcW is not called, so nothing is destroyed here.
    case WM_CLOSE: return posted(ui_event::CloseWindow{id_of(GetAncestor(window, GA_ROOT))});
    case WM_COMMAND:
      if (HIWORD(w) == 0)
        return posted(ui_event::Command{id_of(GetAncestor(window, GA_ROOT)), LOWORD(w)});
      if (HIWORD(w) == EN_CHANGE && LOWORD(w) == 54) return posted(ui_event::CodeEdited{});
      break;
    case DM_GETDEFID: return enter_button(window);
    case WM_NCDESTROY: forget_default_button(window); break;
    case WM_CTLCOLORSTATIC: return static_colours(reinterpret_cast<HDC>(w), reinterpret_cast<HWND>(l));
    case WM_DPICHANGED: {
      const auto* suggested = reinterpret_cast<const RECT*>(l);
      // The window takes the suggested rectangle before the event is posted, so the handler
      // already finds it at its new size.
      SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOACTIVATE | SWP_NOZORDER);
      return posted(ui_event::DpiChanged{id_of(window)});
    }
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(l);
      if (item != nullptr && item->CtlID == 91) {
        draw_language_button(*item);
        return TRUE;
      }
      if (item != nullptr && item->CtlID == settings_ids::language) {
        draw_language_item(*item);
        return TRUE;
      }
      break;
    }
    case WM_MEASUREITEM: {
      auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
      if (item == nullptr || item->CtlID != settings_ids::language) break;
      measure_language_item(*item);
      return TRUE;
    }
    default: break;
  }
  return DefWindowProcW(window, message, w, l);
}

void register_class(HINSTANCE instance, const wchar_t* name, WNDPROC procedure, HICON icon, HBRUSH background) {
  WNDCLASSEXW cls{};
  cls.cbSize = sizeof cls;
  cls.style = CS_HREDRAW | CS_VREDRAW;
  cls.lpfnWndProc = procedure;
  cls.hInstance = instance;
  cls.hIcon = icon;
  cls.hIconSm = icon;
  cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  cls.hbrBackground = background;
  cls.lpszClassName = name;
  RegisterClassExW(&cls);
}

}  // namespace

Program& program() {
  // Each thread would get a Program of its own, so a call from another thread finds one with no
  // pump and its events are dropped.
  thread_local Program the_program;
  return the_program;
}

void set_up_windows(HINSTANCE instance) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  HICON icon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  register_class(instance, tray_class, tray_procedure, icon, nullptr);
  register_class(instance, window_class, window_procedure, icon, GetSysColorBrush(COLOR_WINDOW));
  register_picture_control(instance);
  Program& p = program();
  p.taskbar_created = RegisterWindowMessageW(L"TaskbarCreated");
  // An ordinary top-level window that is never shown, not a message-only one, as those do not
  // receive broadcasts such as TaskbarCreated.
  p.tray = CreateWindowExW(0, tray_class, L"Quillimar", 0, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
  p.pump = std::make_unique<UiPump>([] { return PostMessageW(program().tray, wm_ui_events, 0, 0) != FALSE; });
  p.toolkit = std::make_unique<WindowsToolkit>(instance, p.tray);
}

void post_ui_event(UiEvent event) {
  if (Program& p = program(); p.pump) p.pump->post(std::move(event));
}

void pump_ui_events() {
  Program& p = program();
  // Messages can arrive while set_up_windows is still at work, so nothing runs until both parts
  // exist.
  if (!p.pump || !p.toolkit) return;
  p.pump->pump([&](UiEvent event) { return handle_ui_event(p.state, *p.toolkit, std::move(event)); },
               [&](const AfterAction& action) { return run_modal(action, p.tray); });
}

int run_message_loop() {
  Program& p = program();
  MSG message;
  // GetMessageW gives 0 for WM_QUIT and -1 for an error; both end the loop.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    HWND target = nullptr;
    if (!p.pump->handling()) target = p.toolkit->dialog_target(message.hwnd);
    // IsDialogMessageW deals with Tab, Enter and the arrow keys. A message it has taken must not
    // be dispatched again.
    if (target == nullptr || !IsDialogMessageW(target, &message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    pump_ui_events();
  }
  return static_cast<int>(message.wParam);
}

}  // namespace quillimar::win::os
