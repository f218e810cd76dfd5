// Quillimar.exe: start-up in its fixed order, then the message loop.
#include <objbase.h>
#include <shellapi.h>

#include <chrono>
#include <thread>

#include "win/os/desktop_vocabulary.h"
#include "app/log/failure_hook.h"
#include "app/log/log_file.h"
#include "app/log/system_description.h"
#include "app/settings/settings.h"
#include "app/util/folders.h"
#include "core/engine/engine.h"
#include "quillimar/build_settings.h"
#include "core/i18n/i18n.h"
#include "core/text/utf16.h"
#include "desktop/arguments.h"
#include "desktop/engine_start.h"
#include "win/os/connect_system_win32.h"
#include "win/os/firewall_win32.h"
#include "win/os/own_program.h"
#include "win/os/program.h"
#include "win/os/sign_in_start_win32.h"
#include "win/os/shell.h"
#include "win/os/update_system.h"
#include "win/os/wifi_bindings.h"
#include "desktop/screens/start_line.h"
#include "desktop/updates/update_runner.h"
#include "desktop/updates/update_threads.h"
#include "win/wifi/forget_profiles.h"

namespace quillimar::win::os {

namespace {

constexpr const wchar_t* one_copy_mutex = L"Local\\Quillimar-PC-one-copy";
// 80 waits of 250 ms give the old copy up to 20 seconds to end after an update.
constexpr int updated_waits = 80;
constexpr DWORD updated_wait_ms = 250;
constexpr LONG no_package = 15700;  // APPMODEL_ERROR_NO_PACKAGE

// Starts at 1 to leave out the program's own name. An argument that is not valid UTF-16 becomes an
// empty string, so the others keep their positions.
std::vector<std::string> command_line_arguments() {
  int count = 0;
  LPWSTR* list = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) {
    const std::wstring_view w(list[i]);
    arguments.push_back(text::utf8_from_utf16(std::u16string(w.begin(), w.end())).value_or(""));
  }
  // The list and its strings are one block, freed once the arguments have been copied out.
  LocalFree(list);
  return arguments;
}

// The one-copy mutex; false when another copy holds it.
bool take_one_copy_mutex(bool updated) {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, one_copy_mutex);
  // Only a start after an update waits. GetLastError() must be read right after CreateMutexW,
  // which succeeds even when the name exists and tells it only through that error.
  for (int i = 0; updated && GetLastError() == ERROR_ALREADY_EXISTS && i < updated_waits; ++i) {
    // Our own handle keeps the named mutex alive too. Without closing it, each retry would find
    // the name still taken, even after the other copy had ended.
    CloseHandle(mutex);
    Sleep(updated_wait_ms);
    mutex = CreateMutexW(nullptr, FALSE, one_copy_mutex);
  }
  return GetLastError() != ERROR_ALREADY_EXISTS;  // the handle stays open for the process's life
}

// Passes this copy's arguments to the running one through its tray window. If there is no such
// window, they are dropped.
void hand_over(const std::vector<std::string>& arguments) {
  HWND running = FindWindowW(tray_class, nullptr);
  if (running == nullptr) return;
  std::u16string text = hand_over_text(arguments);
  // WM_COPYDATA counts bytes: three UTF-16 units are sent as 6, with no terminating null.
  COPYDATASTRUCT data{hand_over_tag, static_cast<DWORD>(text.size() * 2), text.data()};
  // Lets the running copy bring its window to the front, which Windows otherwise limits to the
  // process the user is working with.
  AllowSetForegroundWindow(ASFW_ANY);
  // Must be sent, not posted: the data is valid only during the call, and text dies when this
  // function returns.
  SendMessageW(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
}

// Asks for the package name with a zero length. A packaged process answers that the buffer is too
// small, and an unpackaged one answers no_package.
bool packaged() {
  using GetPackageName = LONG(WINAPI*)(UINT32*, PWSTR);
  // Looked up at run time, so the program still starts where kernel32 lacks the function; that
  // case counts as not packaged.
  const auto get = reinterpret_cast<GetPackageName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetCurrentPackageFullName")));
  if (get == nullptr) return false;
  UINT32 length = 0;
  return get(&length, nullptr) != no_package;
}

void log_line(std::string line) { app::write_log_line(line); }

std::thread start_engine(UiState& state, const app::Settings& settings, std::shared_ptr<engine::Platform> platform) {
  return desktop::start_engine(state, settings, std::move(platform), log_line);
}

// A store copy is updated by the store and gets no workers.
void set_up_updates(UpdateState& state, HWND tray, bool store) {
  state.news = std::make_shared<UpdateNewsQueue>([tray] { PostMessageW(tray, wm_update_news, 0, 0); });
  if (store) return;
  auto news = state.news;
  state.workers = make_update_threads({update::winhttp_get, &update::windows_update_system(),
                                        own_program_path(),
                                        app::data_folder() / update::update_folder_name, std::string(build::web_host),
                                        std::string(build::update_key_hex),
                                        [news](update::UpdateNews item) { news->push(std::move(item)); },
                                        [](std::string_view line) { log_line(std::string(line)); }});
}

int run(HINSTANCE instance) {
  const std::vector<std::string> arguments = command_line_arguments();
  if (has_switch(arguments, allow_firewall_switch)) return change_firewall(log_line);
  if (has_switch(arguments, forget_networks_switch)) {
    const int forgotten = wifi::forget_our_profiles(*wifi::os::system_wlan());
    log_line("Uninstall: forgot " + std::to_string(forgotten) + " Wi-Fi profile(s) of phones' networks");
    return 0;
  }
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  app::Settings settings = app::load_settings();
  std::vector<std::string> preferred = app::preferred_ui_languages();
  const std::string language(i18n::choose_language(settings.language, preferred));
  SetProcessDefaultLayout(i18n::current_layout().right_to_left ? LAYOUT_RTL : 0);
  const bool updated = has_switch(arguments, updated_switch);
  if (!take_one_copy_mutex(updated)) {
    hand_over(arguments);
    return 0;
  }
  app::install_failure_hook(app::process_log());
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  CO_MTA_USAGE_COOKIE mta = nullptr;
  CoIncrementMTAUsage(&mta);
  set_up_windows(instance);
  Program& p = program();
  const bool store = packaged();
  log_line(start_line(store, app::system_description(), language));
  wifi::WifiBindings wifi = wifi::os::system_wifi_bindings();
  wifi::log_wifi_adapters(*wifi.wlan, wifi::program_wifi_log());
  HWND tray = p.tray;  // the sink runs on the engine thread
  p.state.engine_events = std::make_shared<EngineEventQueue>([tray] { PostMessageW(tray, wm_engine_events, 0, 0); });
  p.state.connect.system = windows_connect_system();
  p.state.connect.camera_news =
      std::make_shared<camera::NewsQueue>([tray] { PostMessageW(tray, wm_camera_news, 0, 0); });
  p.state.connect.firewall_news =
      std::make_shared<firewall::NewsQueue>([tray] { PostMessageW(tray, wm_firewall_news, 0, 0); });
  const std::shared_ptr<engine::Platform> platform = wifi::make_windows_platform(std::move(wifi));
  std::thread engine_thread = start_engine(p.state, settings, platform);
  const bool at_login = started_at_login(arguments, store ? packaged_activation_kind() : std::nullopt);
  p.state.settings = settings;
  p.state.packaged = store;
  p.state.log = log_line;
  p.state.start_at_login = sign_in::sign_in_switch(
      windows_startup_system(), store, text::path_text(own_program_path()),
      [](std::uint32_t code) { return wifi::describe_windows_error(code, wifi::os::windows_message); }, log_line);
  p.state.preferred_languages = std::move(preferred);
  set_up_updates(p.state.update, p.tray, store);
  add_tray_icon(p.state, *p.toolkit);
  if (!at_login && !updated) open_home(p.state, *p.toolkit, true);
  if (!p.state.settings.welcomed) {
    p.state.settings.welcomed = true;
    app::save_settings(p.state.settings);
    notify(p.state, *p.toolkit, i18n::text_for("win_welcome_title"), i18n::text_for("win_welcome_body"),
           NotifyClick::nothing);
  }
  if (updated) finish_update_start(p.state, *p.toolkit);
  if (!store) p.toolkit->set_timer(TimerId::update_check, first_update_check_after);
  act_on_arguments(p.state, *p.toolkit, arguments, true);
  const int code = run_message_loop();
  // The engine has stopped, or the 8-second deadline passed: end without waiting for it.
  take_network_down(*platform);
  engine_thread.detach();
  ExitProcess(static_cast<UINT>(code));
}

}  // namespace

}  // namespace quillimar::win::os

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  return quillimar::win::os::run(instance);
}
