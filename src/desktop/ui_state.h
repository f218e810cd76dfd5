#pragma once
// Everything the UI thread owns, and the handler of its events.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/settings.h"
#include "core/engine/channel.h"
#include "core/engine/types.h"
#include "desktop/screens/connect_screens.h"
#include "desktop/edition.h"
#include "desktop/engine_events.h"
#include "desktop/log_sink.h"
#include "desktop/progress/progress_view.h"
#include "desktop/startup/start_at_login.h"
#include "desktop/toolkit.h"
#include "desktop/ui_event.h"
#include "desktop/updates/update_state.h"

namespace quillimar::desktop {

// What a click on the last balloon does.
enum class NotifyClick : std::uint8_t { nothing = 0, open_received = 1, open_messages = 2, install_update = 3 };

enum class ProgressState { closed, open, done };

struct ReceivedMessage {
  std::string from;
  std::string text;
};

struct SettingsScreenState {
  bool reused = false;  // opened in a main window that already existed
  std::filesystem::path pending_folder;  // picked, not yet saved
};

struct MessagesScreenState {
  bool reused = false;
  bool copied_shown = false;
};

// What the Linux edition found of the system's network at start.
struct NetworkFacts {
  bool wifi_service = true;  // false: no NetworkManager, so codes work on this network only
  bool firewall_on = false;  // ufw, which may keep the phone out
};

struct UiState {
  app::Settings settings;
  Edition edition = Edition::windows;
  NetworkFacts network;  // the Linux edition's
  bool packaged = false;
  engine::Sender<engine::EngineMessage> commands;
  std::shared_ptr<EngineEventQueue> engine_events;
  LogSink log;

  engine::StatusSnapshot status;  // the last one from the engine
  // The snapshot the Home screen last showed; none while Home is not shown.
  std::optional<engine::StatusSnapshot> home_shows;

  ProgressState progress = ProgressState::closed;
  bool user_hid_progress = false;
  ProgressView progress_shows;

  std::vector<ReceivedMessage> messages;
  std::size_t message_shown = 0;
  std::optional<std::filesystem::path> arrived;
  NotifyClick notify_click = NotifyClick::nothing;
  std::u16string last_tip;
  bool quitting = false;
  std::vector<std::string> preferred_languages;  // the system's, best first
  UpdateState update;
  std::shared_ptr<StartAtLogin> start_at_login;  // none: the Settings screen does not offer it
  std::optional<SettingsScreenState> settings_screen;
  std::optional<MessagesScreenState> messages_screen;

  ConnectScreens connect;
};

// Tray icon codes (the shell's version 4 layout).
inline constexpr std::uint32_t tray_select = 0x400;
inline constexpr std::uint32_t tray_key_select = 0x401;
inline constexpr std::uint32_t tray_balloon_click = 0x405;
inline constexpr std::uint32_t tray_context_menu = 0x7B;

inline constexpr std::chrono::milliseconds close_progress_after{2500};
inline constexpr std::chrono::milliseconds quit_deadline{8000};
inline constexpr std::chrono::milliseconds first_update_check_after{60'000};
inline constexpr std::chrono::milliseconds update_check_every{3'600'000};

AfterAction handle_ui_event(UiState& state, Toolkit& toolkit, UiEvent event);

// Also used at start.
void add_tray_icon(UiState& state, Toolkit& toolkit);
void open_home(UiState& state, Toolkit& toolkit, bool activate);
void notify(UiState& state, Toolkit& toolkit, std::string_view title, std::string_view body, NotifyClick click);
// at_start: the program's own arguments (Home is opened by the start-up, not here).
void act_on_arguments(UiState& state, Toolkit& toolkit, const std::vector<std::string>& arguments, bool at_start);

}  // namespace quillimar::desktop
