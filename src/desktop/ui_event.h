#pragma once
// What the UI thread reacts to (one queued event at a time) and what the handler asks the
// pump to run afterwards, outside any window procedure.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "desktop/tray/tray_menu.h"

namespace quillimar::desktop {

// A window of the toolkit, as an opaque number (a handle on Windows).
using WindowId = std::uintptr_t;

enum class PickKind { files, folders, download_folder, picture };

namespace ui_event {
struct EngineEvents {};
struct CameraNews {};
struct TrayIcon {
  std::uint32_t code = 0;
  int x = 0, y = 0;
};
struct Command {
  WindowId window = 0;
  int id = 0;
};
struct CodeEdited {};
struct CloseWindow { WindowId window = 0; };
struct DpiChanged { WindowId window = 0; };
struct Arguments { std::vector<std::string> arguments; };
struct TaskbarCreated {};
struct Timer { int id = 0; };
struct SessionEnding {};
struct MenuChosen { int id = 0; };  // 0: nothing chosen
struct Picked {
  PickKind kind = PickKind::files;
  std::vector<std::filesystem::path> paths;  // empty: cancelled or failed
};
struct UpdateNews {};
struct FirewallNews {};
}  // namespace ui_event

using UiEvent = std::variant<ui_event::EngineEvents, ui_event::CameraNews, ui_event::TrayIcon, ui_event::Command,
                             ui_event::CodeEdited, ui_event::CloseWindow, ui_event::DpiChanged,
                             ui_event::Arguments, ui_event::TaskbarCreated, ui_event::Timer,
                             ui_event::SessionEnding, ui_event::MenuChosen, ui_event::Picked,
                             ui_event::UpdateNews, ui_event::FirewallNews>;

namespace after {
struct Nothing {};
struct PopupMenu {
  std::vector<MenuItem> items;
  int x = 0, y = 0;
  bool right_to_left = false;
};
struct PickFiles {
  PickKind kind = PickKind::files;
  std::string title;
  WindowId owner = 0;
  std::optional<std::filesystem::path> start_folder;
};
}  // namespace after

using AfterAction = std::variant<after::Nothing, after::PopupMenu, after::PickFiles>;

// Only these are handled while a menu or a file dialog is open.
bool handled_while_modal(const UiEvent& event);

}  // namespace quillimar::desktop
