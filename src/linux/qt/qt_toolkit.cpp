#include "linux/qt/qt_toolkit.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUrl>

#include "core/text/utf16.h"
#include "desktop/ids.h"
#include "desktop/layout/layout.h"
#include "desktop/screens/screen_layouts.h"
#include "desktop/screens/settings_screen.h"
#include "desktop/status/notification.h"
#include "desktop/ui_state.h"
#include "linux/qt/app_icon.h"
#include "linux/qt/file_manager.h"
#include "linux/qt/main_window.h"
#include "linux/qt/panel.h"
#include "linux/qt/picture_widget.h"
#include "linux/qt/progress_window.h"
#include "linux/qt/qt_text.h"

namespace quillimar::linux_qt {

namespace {

namespace ids = desktop::ids;
using desktop::ControlKind;
using desktop::FontRole;

desktop::WindowId id_of(const void* window) { return reinterpret_cast<desktop::WindowId>(window); }

const QString product = QStringLiteral("Quillimar\u2122");

// Home's controls as a screen's: the kind and font each id stands for.
std::vector<desktop::ScreenControl> home_screen_controls(const std::vector<desktop::ControlView>& controls) {
  std::vector<desktop::ScreenControl> made;
  for (const auto& c : controls) {
    ControlKind kind = ControlKind::button;
    FontRole font = FontRole::body;
    switch (c.id) {
      case ids::app_icon: kind = ControlKind::picture; break;
      case ids::title: kind = ControlKind::text; font = FontRole::heading; break;
      case ids::status_line: kind = ControlKind::text; font = FontRole::semibold; break;
      case ids::tray_note: kind = ControlKind::text; font = FontRole::small; break;
      case ids::tagline:
      case ids::how_text:
      case ids::queue_text: kind = ControlKind::text; break;
      case ids::show_code: kind = ControlKind::default_button; break;
      default: break;
    }
    made.push_back(desktop::control(c.id, kind, font, c.id == ids::app_icon ? std::string() : c.text, c.shown));
  }
  return made;
}

std::vector<desktop::ControlChange> home_changes(const std::vector<desktop::ControlView>& controls) {
  std::vector<desktop::ControlChange> changes;
  for (const auto& c : controls) {
    desktop::ControlChange change(c.id);
    if (c.id != ids::app_icon) change.with_text(c.text);
    changes.push_back(change.with_shown(c.shown));
  }
  return changes;
}

scan::Frame icon_frame(int size) {
  const QImage image = drawn_icon(size).convertToFormat(QImage::Format_ARGB32);
  scan::Frame frame{size, size, {}};
  frame.bgra.resize(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4);
  for (int y = 0; y < size; ++y)
    std::copy_n(image.constScanLine(y), size * 4, frame.bgra.begin() + static_cast<std::ptrdiff_t>(y) * size * 4);
  return frame;
}

QLineEdit* line_edit(Panel* panel, int id) {
  if (panel == nullptr) return nullptr;
  const Made* made = panel->find(id);
  return made == nullptr ? nullptr : qobject_cast<QLineEdit*>(made->widget);
}

}  // namespace

QtToolkit::QtToolkit(std::function<void(desktop::UiEvent)> post, std::function<void()> end_loop)
    : post_(std::move(post)),
      end_loop_(std::move(end_loop)),
      menu_(std::make_unique<QMenu>()),
      notifications_([this] { post_(desktop::ui_event::TrayIcon{desktop::tray_balloon_click, 0, 0}); },
                     [this](const QString& title, const QString& body) {
                       if (tray_) tray_->showMessage(title, body, program_icon());
                     }) {
  // The menu's items come from the program each time it opens.
  connect(menu_.get(), &QMenu::aboutToShow, this,
          [this] { post_(desktop::ui_event::TrayIcon{desktop::tray_context_menu, 0, 0}); });
}

QtToolkit::~QtToolkit() {
  destroy_main_window();
  close_progress();
}

void QtToolkit::add_tray_icon(const std::u16string& tip) {
  if (!tray_) {
    tray_ = std::make_unique<QSystemTrayIcon>(program_icon());
    tray_->setContextMenu(menu_.get());
    connect(tray_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
      if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
        post_(desktop::ui_event::TrayIcon{desktop::tray_select, 0, 0});
    });
    connect(tray_.get(), &QSystemTrayIcon::messageClicked, this,
            [this] { post_(desktop::ui_event::TrayIcon{desktop::tray_balloon_click, 0, 0}); });
  }
  tray_->setToolTip(qstring(tip));
  tray_->show();
}

void QtToolkit::set_tip(const std::u16string& tip) {
  if (tray_) tray_->setToolTip(qstring(tip));
}

void QtToolkit::remove_tray_icon() {
  if (tray_) tray_->hide();
}

void QtToolkit::show_balloon(const desktop::Balloon& balloon) {
  notifications_.show(qstring(balloon.title), qstring(balloon.body));
}

void QtToolkit::fill_tray_menu(const std::vector<desktop::MenuItem>& items) {
  menu_->clear();
  for (const auto& item : items) {
    if (item.separator()) {
      menu_->addSeparator();
      continue;
    }
    QAction* action = menu_->addAction(qstring(item.text).replace(QLatin1Char('&'), QLatin1String("&&")));
    action->setEnabled(item.enabled);
    if (item.is_default) {
      QFont bold = action->font();
      bold.setBold(true);
      action->setFont(bold);
    }
    const int id = item.id;
    connect(action, &QAction::triggered, this, [this, id] { post_(desktop::ui_event::MenuChosen{id}); });
  }
}

void QtToolkit::set_timer(desktop::TimerId id, std::chrono::milliseconds after) {
  QTimer*& timer = timers_[id];
  if (timer == nullptr) {
    timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, id] { post_(desktop::ui_event::Timer{static_cast<int>(id)}); });
  }
  timer->start(static_cast<int>(after.count()));
}

void QtToolkit::end_message_loop() { end_loop_(); }

MainWindow* QtToolkit::make_window() {
  if (window_) return window_;
  window_ = new MainWindow({[this] { post_(desktop::ui_event::CloseWindow{main_window()}); },
                            [this](int id) { post_(desktop::ui_event::Command{main_window(), id}); },
                            [this](std::vector<std::filesystem::path> paths) {
                              post_(desktop::ui_event::Picked{desktop::PickKind::files, std::move(paths)});
                            }});
  window_->setWindowIcon(program_icon());
  return window_;
}

Panel* QtToolkit::shown_panel() const { return window_ ? window_->panel() : nullptr; }

void QtToolkit::show_panel(Panel* panel, const QString& title, bool home, bool activate) {
  const bool existed = window_ && window_->isVisible();
  MainWindow* window = make_window();
  panel->setParent(window);
  window->show_panel(panel);
  window->take_drops(home);
  window->setWindowTitle(title);
  window->fit_panel(existed);
  if (activate) return bring_main_window_to_front();
  if (!window->isVisible()) {
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->show();
    window->setAttribute(Qt::WA_ShowWithoutActivating, false);
  }
}

void QtToolkit::show_home(const std::vector<desktop::ControlView>& controls, bool activate) {
  const ControlSignals hooks{[this](int id) { post_(desktop::ui_event::Command{main_window(), id}); }, [] {}};
  auto* panel = new Panel(nullptr, home_screen_controls(controls),
                          [](desktop::Measurer& m) { return desktop::layout_home(96, m); }, hooks);
  if (PictureWidget* icon = panel->picture()) icon->set_image(icon_frame(96), false);
  show_panel(panel, product, true, activate);
}

void QtToolkit::update_home(const std::vector<desktop::ControlView>& controls, bool relayout) {
  Panel* panel = shown_panel();
  if (panel == nullptr) return;
  panel->apply(home_changes(controls));
  if (relayout) window_->fit_panel(true);
}

void QtToolkit::bring_main_window_to_front() {
  if (!window_) return;
  window_->showNormal();
  window_->raise();
  window_->activateWindow();
  if (Panel* panel = shown_panel()) panel->focus_first_control();
}

void QtToolkit::destroy_main_window() {
  if (!window_) return;
  window_->hide();
  window_->deleteLater();
  window_ = nullptr;
}

bool QtToolkit::main_window_visible() { return window_ && window_->isVisible(); }
bool QtToolkit::main_window_is_foreground() { return window_ && window_->isActiveWindow(); }

void QtToolkit::show_screen(const desktop::ScreenView& view, bool activate) {
  const ControlSignals hooks{[this](int id) { post_(desktop::ui_event::Command{main_window(), id}); },
                               [this] { post_(desktop::ui_event::CodeEdited{}); }};
  const desktop::ScreenKind kind = view.kind;
  auto* panel = new Panel(nullptr, view.controls,
                          [kind](desktop::Measurer& m) { return desktop::layout_screen(kind, 96, m); }, hooks);
  show_panel(panel, qstring(view.title), false, activate);
}

void QtToolkit::update_screen(const std::vector<desktop::ControlChange>& changes, bool relayout) {
  Panel* panel = shown_panel();
  if (panel == nullptr) return;
  panel->apply(changes);
  if (relayout) window_->fit_panel(true);
}

void QtToolkit::set_picture(const scan::Frame& image, bool crisp) {
  if (Panel* panel = shown_panel(); panel != nullptr && panel->picture() != nullptr)
    panel->picture()->set_image(image, crisp);
}

void QtToolkit::set_picture_text(const std::string& text) {
  if (Panel* panel = shown_panel(); panel != nullptr && panel->picture() != nullptr)
    panel->picture()->set_text(qstring(text));
}

std::string QtToolkit::control_text(int id) {
  Panel* panel = shown_panel();
  const Made* made = panel == nullptr ? nullptr : panel->find(id);
  return made == nullptr ? std::string() : linux_qt::control_text(*made);
}

std::string QtToolkit::text_before_caret(int id) {
  QLineEdit* box = line_edit(shown_panel(), id);
  return box == nullptr ? std::string() : utf8(box->text().left(box->cursorPosition()));
}

void QtToolkit::set_text_with_caret(int id, const std::string& text, std::size_t caret) {
  QLineEdit* box = line_edit(shown_panel(), id);
  if (box == nullptr) return;
  box->setText(qstring(text));
  box->setCursorPosition(static_cast<int>(caret));
}

void QtToolkit::focus_control(int id) {
  Panel* panel = shown_panel();
  const Made* made = panel == nullptr ? nullptr : panel->find(id);
  if (made == nullptr) return;
  made->widget->setFocus(Qt::OtherFocusReason);
  if (auto* box = qobject_cast<QLineEdit*>(made->widget)) box->end(false);
}

desktop::SettingsForm QtToolkit::read_settings_form() {
  Panel* panel = shown_panel();
  return panel == nullptr ? desktop::SettingsForm{} : panel->read_settings_form();
}

void QtToolkit::drop_down_languages() {
  Panel* panel = shown_panel();
  const Made* made = panel == nullptr ? nullptr : panel->find(desktop::settings_ids::language);
  auto* list = made == nullptr ? nullptr : qobject_cast<QComboBox*>(made->widget);
  if (list == nullptr) return;
  list->setFocus(Qt::OtherFocusReason);
  list->showPopup();
}

void QtToolkit::open_progress(const desktop::ProgressView& view) {
  close_progress();
  progress_ = new ProgressWindow([this](int id) { post_(desktop::ui_event::Command{id_of(progress_.data()), id}); },
                                 [this] { post_(desktop::ui_event::CloseWindow{id_of(progress_.data())}); });
  progress_->setWindowIcon(program_icon());
  progress_->show_view(view);
}

void QtToolkit::update_progress(const desktop::ProgressView& view) {
  if (progress_) progress_->show_view(view);
}

void QtToolkit::close_progress() {
  if (!progress_) return;
  progress_->hide();
  progress_->deleteLater();
  progress_ = nullptr;
}

bool QtToolkit::is_progress_window(desktop::WindowId window) { return progress_ && window == id_of(progress_.data()); }

desktop::WindowId QtToolkit::main_window() { return window_ ? id_of(window_.data()) : 0; }
desktop::WindowId QtToolkit::tray_window() { return id_of(menu_.get()); }

void QtToolkit::dpi_changed(desktop::WindowId window) {
  if (window_ && window == main_window()) window_->fit_panel(true);
}

bool QtToolkit::path_exists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

// A local path opens as a file; a link ("https://…") as what it is. Neither goes through a shell.
void QtToolkit::shell_open(const std::filesystem::path& target) {
  const std::string text = target.string();
  const bool link = !target.is_absolute() && text.find(':') != std::string::npos;
  QDesktopServices::openUrl(link ? QUrl(qstring(text)) : QUrl::fromLocalFile(QFile::decodeName(text.c_str())));
}

std::optional<std::string> QtToolkit::clipboard_text() {
  const QString text = QGuiApplication::clipboard()->text();
  if (text.isNull()) return std::nullopt;
  return utf8(text);
}

bool QtToolkit::copy_to_clipboard(const std::string& text) {
  QGuiApplication::clipboard()->setText(qstring(text));
  return true;
}

void QtToolkit::show_in_explorer(const std::filesystem::path& file) {
  show_in_file_manager(file, [this](const std::filesystem::path& folder) { shell_open(folder); }, this);
}

void QtToolkit::save_settings(const app::Settings& settings) { app::save_settings(settings); }

}  // namespace quillimar::linux_qt
