#pragma once
// The UI thread's program: its state, toolkit and event pump, the window classes and the
// message loop. Only the UI thread touches any of it.
#include <memory>

#include "win/os/desktop_vocabulary.h"
#include "win/os/windows.h"
#include "win/os/windows_toolkit.h"
#include "desktop/ui_pump.h"
#include "desktop/ui_state.h"

namespace quillimar::win::os {

inline constexpr UINT wm_engine_events = WM_APP + 1;
inline constexpr UINT wm_tray_icon = WM_APP + 2;
inline constexpr UINT wm_camera_news = WM_APP + 3;
inline constexpr UINT wm_ui_events = WM_APP + 4;
inline constexpr UINT wm_update_news = WM_APP + 5;
inline constexpr UINT wm_firewall_news = WM_APP + 6;

inline constexpr const wchar_t* tray_class = L"QuillimarTray";
inline constexpr const wchar_t* window_class = L"QuillimarWindow";
inline constexpr const wchar_t* image_class = L"QuillimarImage";

struct Program {
  UiState state;
  std::unique_ptr<WindowsToolkit> toolkit;
  std::unique_ptr<UiPump> pump;
  HWND tray = nullptr;
  UINT taskbar_created = 0;
};

Program& program();

// Registers the classes and makes the hidden tray window and the toolkit (start-up steps 11 to 15).
void set_up_windows(HINSTANCE instance);
void post_ui_event(UiEvent event);
void pump_ui_events();
// Until WM_QUIT; gives its exit code.
int run_message_loop();

}  // namespace quillimar::win::os
