#include "linux/qt/main_window.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScreen>
#include <QUrl>

#include "desktop/ids.h"
#include "linux/qt/panel.h"
#include "linux/qt/qt_text.h"

namespace quillimar::linux_qt {

MainWindow::MainWindow(WindowSignals hooks) : hooks_(std::move(hooks)) {
  setAcceptDrops(true);
  setAttribute(Qt::WA_DeleteOnClose, false);
}

void MainWindow::show_panel(Panel* panel) {
  if (panel_ != nullptr) {
    panel_->hide();
    panel_->deleteLater();
  }
  panel_ = panel;
}

void MainWindow::fit_panel(bool keep) {
  if (panel_ == nullptr) return;
  const QSize size = panel_->lay_out();
  panel_->move(0, 0);
  panel_->show();
  setFixedSize(size);
  if (keep) return;
  if (const QScreen* screen = this->screen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(size.width() / 2, size.height() / 2));
  }
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // The program decides what closing means; the window goes when it says so.
  event->ignore();
  hooks_.close();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) return hooks_.command(desktop::ids::close_or_install);
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && panel_ != nullptr)
    return hooks_.command(panel_->enter_command());
  QWidget::keyPressEvent(event);
}

std::vector<std::filesystem::path> dropped_files(const QMimeData& data) {
  std::vector<std::filesystem::path> paths;
  for (const QUrl& url : data.urls())
    if (url.isLocalFile()) paths.push_back(path_of(url.toLocalFile()));
  return paths;
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (take_drops_ && event->mimeData() != nullptr && !dropped_files(*event->mimeData()).empty())
    event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  if (!take_drops_ || event->mimeData() == nullptr) return;
  std::vector<std::filesystem::path> paths = dropped_files(*event->mimeData());
  if (paths.empty()) return;
  event->acceptProposedAction();
  hooks_.dropped(std::move(paths));
}

}  // namespace quillimar::linux_qt
