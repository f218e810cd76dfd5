// quillimar-desktop: start-up in its fixed order, then Qt's event loop.
#include <QApplication>
#include <QUrl>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "app/lan/lan_platform.h"
#include "app/log/failure_hook.h"
#include "app/log/log_file.h"
#include "app/log/system_description.h"
#include "app/settings/settings.h"
#include "app/util/folders.h"
#include "core/engine/engine.h"
#include "core/i18n/i18n.h"
#include "desktop/arguments.h"
#include "desktop/engine_start.h"
#include "desktop/screens/start_line.h"
#include "desktop/startup/xdg_autostart.h"
#include "linux/network/left_behind.h"
#include "linux/network/networkmanager_platform.h"
#include "linux/network/ufw.h"
#include "linux/os/networkmanager_bus.h"
#include "linux/qt/connect_system_qt.h"
#include "linux/qt/program.h"
#include "linux/qt/qt_text.h"
#include "linux/qt/session_end_signals.h"
#include "linux/qt/single_instance.h"
#include "linux/qt/terminal_answers.h"
#include "quillimar/build_settings.h"

namespace quillimar::linux_qt {

namespace {

// Beside the log: the connections of ours NetworkManager has, for the next copy.
constexpr std::string_view our_connections_note = "Wi-Fi connections.txt";
constexpr std::string_view no_computer_answered = "!No computer on this network answered for that code.";

std::vector<std::string> command_line_arguments() {
  std::vector<std::string> arguments;
  const QStringList list = QCoreApplication::arguments();
  for (qsizetype i = 1; i < list.size(); ++i) {
    // The desktop entry hands files over as file:// addresses.
    const QUrl url(list[i]);
    arguments.push_back(url.isLocalFile() ? utf8(url.toLocalFile()) : utf8(list[i]));
  }
  return arguments;
}

void log_line(std::string line) { app::write_log_line(line); }

// Wi-Fi through NetworkManager; without it, codes for this network only, and the QR code
// screen says so.
std::shared_ptr<engine::Platform> network_platform(desktop::UiState& state) {
  namespace network = linux_desktop::network;
  state.network.firewall_on = network::ufw_active();
  auto bus = linux_desktop::os::NetworkManagerBus::on_system_bus();
  if (bus->running()) {
    network::log_wifi_adapters(*bus);
    auto nm = std::make_shared<network::RecordedConnections>(bus, app::data_folder() / our_connections_note);
    network::take_down_left_behind_soon(nm, network::program_network_log());
    return std::make_shared<network::NetworkManagerPlatform>(nm);
  }
  state.network.wifi_service = false;
  log_line("Wi-Fi: NetworkManager isn't running, so codes work on this network only");
  return std::make_shared<app::lan::LanPlatform>(std::nullopt, std::string(no_computer_answered));
}

std::thread start_engine(desktop::UiState& state, const app::Settings& settings,
                         std::shared_ptr<engine::Platform> platform) {
  engine::EngineParts parts;
  // The code carries this computer's address (on its own network, or the one it is on), so
  // the other side finds it.
  parts.announce_own_address = true;
  parts.log_salt = Bytes(app::process_log().salt().begin(), app::process_log().salt().end());
  return desktop::start_engine(state, settings, std::move(platform), log_line, std::move(parts));
}

int run(QApplication& application) {
  std::error_code error;
  const std::vector<std::string> arguments =
      with_whole_paths(command_line_arguments(), std::filesystem::current_path(error));
  app::Settings settings = app::load_settings();
  std::vector<std::string> preferred = app::preferred_ui_languages();
  const std::string language(i18n::choose_language(settings.language, preferred));
  QGuiApplication::setLayoutDirection(i18n::current_layout().right_to_left ? Qt::RightToLeft : Qt::LeftToRight);

  Program p([&application] { application.exit(0); });
  const std::optional<std::filesystem::path> socket = hand_over_socket_path();
  std::optional<SingleInstance> one_copy;
  if (socket) {
    one_copy.emplace(*socket, [&p](std::vector<std::string> handed) {
      p.post(desktop::ui_event::Arguments{std::move(handed)});
    });
    switch (one_copy->start(arguments)) {
      case SingleInstance::Start::handed_over: return 0;
      case SingleInstance::Start::hand_over_broke:
        std::fprintf(stderr, "quillimar-desktop: the copy that is running did not take everything it was given\n");
        return 1;
      case SingleInstance::Start::listening: break;
      case SingleInstance::Start::alone: one_copy.reset(); break;
    }
  }
  // Watched from here on; one that comes while the program starts is acted on once its loop runs.
  const SessionEndSignals session_end([&p](int signal) {
    log_line(std::string("Quitting: ") + sigabbrev_np(signal) + " (the session is ending)");
    p.post(desktop::ui_event::SessionEnding{});
  });
  app::install_failure_hook(app::process_log());
  log_line(desktop::start_line(false, app::system_description(), language, desktop::Edition::linux_desktop));
  if (!one_copy) log_line("Start: no hand-over socket, so a second copy starts on its own");

  desktop::UiState& state = p.state;
  state.edition = desktop::Edition::linux_desktop;
  state.engine_events = std::make_shared<desktop::EngineEventQueue>(p.waker(desktop::ui_event::EngineEvents{}));
  state.connect.system = qt_connect_system();
  state.connect.camera_news = std::make_shared<desktop::camera::NewsQueue>(p.waker(desktop::ui_event::CameraNews{}));
  const std::shared_ptr<engine::Platform> platform = network_platform(state);
  std::thread engine_thread = start_engine(state, settings, platform);
  state.settings = settings;
  state.log = log_line;
  state.start_at_login = desktop::xdg_autostart_switch(app::system_folders(),
                                                       path_of(QCoreApplication::applicationFilePath()), log_line);
  state.preferred_languages = std::move(preferred);
  desktop::add_tray_icon(state, p.toolkit());
  if (!desktop::has_switch(arguments, desktop::startup_switch)) desktop::open_home(state, p.toolkit(), true);
  if (!state.settings.welcomed) {
    state.settings.welcomed = true;
    app::save_settings(state.settings);
    desktop::notify(state, p.toolkit(), i18n::text_for("win_welcome_title"), i18n::text_for("win_welcome_body"),
                    desktop::NotifyClick::nothing);
  }
  desktop::act_on_arguments(state, p.toolkit(), arguments, true);
  const int code = QApplication::exec();
  // Its socket file goes with it, as a later copy would otherwise find it.
  one_copy.reset();
  // The engine has stopped, or the 8-second deadline passed: end without waiting for it.
  desktop::take_network_down(*platform);
  engine_thread.detach();
  std::_Exit(code);
}

}  // namespace

}  // namespace quillimar::linux_qt

int main(int argc, char** argv) {
  if (const auto answer = quillimar::linux_qt::terminal_answer({argv + 1, static_cast<std::size_t>(argc - 1)})) {
    std::fputs(answer->c_str(), stdout);
    return 0;
  }
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("quillimar-desktop"));
  // The installed desktop entry's name, by which the desktop matches windows and notifications.
  QApplication::setDesktopFileName(QString::fromUtf8(quillimar::build::app_id.data(),
                                                     static_cast<qsizetype>(quillimar::build::app_id.size())));
  // Closing the window leaves the program in the tray.
  QApplication::setQuitOnLastWindowClosed(false);
  return quillimar::linux_qt::run(application);
}
