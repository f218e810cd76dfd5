#include "linux/qt/progress_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QProgressBar>
#include <QScreen>

#include "core/i18n/i18n.h"
#include "desktop/ids.h"
#include "desktop/layout/layout.h"

namespace quillimar::linux_qt {

namespace {
namespace ids = desktop::ids;
using desktop::ControlKind;
using desktop::FontRole;
}  // namespace

ProgressWindow::ProgressWindow(std::function<void(int)> command, std::function<void()> close)
    : command_(std::move(command)), close_(std::move(close)) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setWindowTitle(QStringLiteral("Quillimar\u2122"));
  const ControlSignals hooks{command_, [] {}};
  const auto add = [&](int id, ControlKind kind, FontRole font, std::string text) {
    controls_[id] = {make_control(this, desktop::control(id, kind, font, text, true), hooks), kind};
    set_control_text(controls_.at(id), text);
  };
  add(ids::title, ControlKind::text, FontRole::semibold, {});
  add(ids::file_line, ControlKind::path_text, FontRole::body, {});
  bar_ = new QProgressBar(this);
  bar_->setRange(0, desktop::progress_bar_full);
  bar_->setTextVisible(false);
  controls_[ids::progress_bar] = {bar_, ControlKind::text};
  add(ids::bytes_line, ControlKind::text, FontRole::body, {});
  add(ids::hide, ControlKind::button, FontRole::body, std::string(i18n::text_for("win_hide")));
  add(ids::close_or_install, ControlKind::button, FontRole::body, std::string(i18n::text_for("win_cancel")));
}

void ProgressWindow::show_view(const desktop::ProgressView& view) {
  set_control_text(controls_.at(ids::title), view.title);
  set_control_text(controls_.at(ids::file_line), view.file_line);
  set_control_text(controls_.at(ids::bytes_line), view.bytes_line);
  bar_->setValue(view.bar);
  QWidget* cancel = controls_.at(ids::close_or_install).widget;
  const bool was_shown = !cancel->isHidden();
  set_control_shown(cancel, view.cancel_shown);
  if (!isVisible()) {
    lay_out(false);
    show();
  } else if (was_shown != view.cancel_shown) {
    lay_out(true);
  }
}

void ProgressWindow::lay_out(bool keep) {
  WidgetMeasurer measurer(controls_);
  const desktop::WindowLayout layout = desktop::layout_progress(96, measurer);
  place_controls(controls_, layout);
  setFixedSize(layout.client_width, layout.client_height);
  if (keep) return;
  if (const QScreen* screen = this->screen()) {
    const QRect area = screen->availableGeometry();
    const bool right_to_left = i18n::current_layout().right_to_left;
    const int x = right_to_left ? area.left() + 12 : area.right() - layout.client_width - 12;
    move(x, area.bottom() - layout.client_height - 40);
  }
}

void ProgressWindow::closeEvent(QCloseEvent* event) {
  event->ignore();
  close_();
}

void ProgressWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) return command_(ids::close_or_install);
  QWidget::keyPressEvent(event);
}

}  // namespace quillimar::linux_qt
