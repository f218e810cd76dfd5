// linux_scenes LANGUAGE SCENE...: plays each named scene on the Linux program's real Qt windows
// (its toolkit, widgets and event handler) and holds it for a picture. For each scene it prints
// "picture linux-SCENE LEFT TOP WIDTH HEIGHT" (the pictured window on the screen, in pixels;
// named apart from the Windows program's pictures), before it "code linux-SCENE LINK" when the
// picture shows a QR code that must read as LINK, and waits for a line on its input before the
// next; "end" when all are done.
#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <iostream>
#include <string>
#include <vector>

#include "app/settings/settings.h"
#include "core/engine/channel.h"
#include "core/i18n/i18n.h"
#include "driver_arguments.h"
#include "fresh_state.h"
#include "linux/qt/program.h"
#include "scene_table.h"

namespace quillimar::scenes {

namespace {

using linux_qt::Program;

// How often, and how many times, the driver looks whether the window system has shown the
// pictured window; and the time its painted pixels take to reach the screen.
constexpr int shown_poll_ms = 50;
constexpr int shown_polls = 200;
constexpr int paint_settle_ms = 200;

// A fresh UI: no windows, nothing received, the engine's first state.
void reset(Program& p) {
  p.toolkit().destroy_main_window();
  p.toolkit().close_progress();
  p.state = fresh_state(p.state);
  p.state.engine_events->take_all();
}

// The program's timers stop once a scene is played, so that the progress window's closing
// leaves "Done." for its picture.
void stop_timers(Program& p) {
  for (QTimer* timer : p.toolkit().findChildren<QTimer*>()) timer->stop();
}

// Where a tray at the screen's bottom right corner pops its menu up.
void open_tray_menu(Program& p) {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  p.toolkit().tray_menu()->popup(QPoint(screen.right() - 8, screen.bottom()));
}

QWidget* pictured(Program& p, Picture picture) {
  QWidget* window = nullptr;
  switch (picture) {
    case Picture::main_window: window = p.toolkit().window(); break;
    case Picture::progress_window: window = p.toolkit().progress(); break;
    case Picture::tray_menu: window = p.toolkit().tray_menu(); break;
  }
  return window != nullptr && window->isVisible() ? window : nullptr;
}

bool on_screen(const QWidget* window) { return window->windowHandle() != nullptr && window->windowHandle()->isExposed(); }

// Each scene in turn, returning to Qt's loop between them so that windows map, paint and go.
class Director {
 public:
  Director(Program& p, std::vector<const Scene*> scenes) : p_(p), scenes_(std::move(scenes)) {}

  void play_next() {
    if (next_ == scenes_.size()) {
      std::cout << "end" << std::endl;
      QApplication::quit();
      return;
    }
    const Scene& scene = *scenes_[next_];
    reset(p_);
    for (const Step& step : scene.steps) p_.post(deliver(step, p_.state, p_.toolkit()));
    stop_timers(p_);
    if (scene.picture == Picture::tray_menu) open_tray_menu(p_);
    paint(shown_polls);
  }

 private:
  // Once the window is on the screen: painted now, and pictured when the pixels are there.
  void paint(int polls_left) {
    QWidget* window = pictured(p_, scenes_[next_]->picture);
    if (window != nullptr && !on_screen(window) && polls_left > 0) {
      QTimer::singleShot(shown_poll_ms, [this, polls_left] { paint(polls_left - 1); });
      return;
    }
    if (window != nullptr) window->repaint();
    QTimer::singleShot(paint_settle_ms, [this] { picture(); });
  }

  void picture() {
    const Scene& scene = *scenes_[next_++];
    const QWidget* window = pictured(p_, scene.picture);
    const QRect r = window != nullptr ? window->frameGeometry() : QRect();
    if (scene.code_link) std::cout << "code linux-" << scene.name << ' ' << *scene.code_link << '\n';
    std::cout << "picture linux-" << scene.name << ' ' << r.left() << ' ' << r.top() << ' ' << r.width() << ' '
              << r.height() << std::endl;
    std::string taken;
    std::getline(std::cin, taken);
    if (scene.picture == Picture::tray_menu) p_.toolkit().tray_menu()->hide();
    QTimer::singleShot(0, [this] { play_next(); });
  }

  Program& p_;
  std::vector<const Scene*> scenes_;
  std::size_t next_ = 0;
};

int run(QApplication& application, int argc, char** argv) {
  std::optional<std::vector<const Scene*>> chosen = scenes_from_arguments(argc, argv);
  if (!chosen) return 2;
  QGuiApplication::setLayoutDirection(i18n::current_layout().right_to_left ? Qt::RightToLeft : Qt::LeftToRight);
  Program p([&application] { application.exit(0); });
  // Commands the scenes' windows send go nowhere: no engine runs.
  auto [commands, unread] = engine::make_channel<engine::EngineMessage>();
  p.state.edition = desktop::Edition::linux_desktop;
  p.state.commands = commands;
  // The scenes hand each event to the pump themselves.
  p.state.engine_events = std::make_shared<desktop::EngineEventQueue>();
  p.state.log = [](std::string) {};
  p.state.settings = app::default_settings();
  p.state.settings.name = pc_name;
  desktop::add_tray_icon(p.state, p.toolkit());

  Director director(p, std::move(*chosen));
  QTimer::singleShot(0, [&director] { director.play_next(); });
  const int code = QApplication::exec();
  p.toolkit().remove_tray_icon();
  return code;
}

}  // namespace

}  // namespace quillimar::scenes

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  // Windows come and go between the scenes.
  QApplication::setQuitOnLastWindowClosed(false);
  return quillimar::scenes::run(application, argc, argv);
}
