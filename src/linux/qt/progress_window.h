#pragma once
// The progress window: its own small top-level window in the screen's bottom corner, shown
// without taking the keyboard.
#include <QWidget>

#include <functional>
#include <map>

#include "desktop/progress/progress_view.h"
#include "linux/qt/control_widgets.h"

class QProgressBar;

namespace quillimar::linux_qt {

class ProgressWindow final : public QWidget {
  Q_OBJECT
 public:
  // command: Hide or Cancel (or Esc); close: the close box.
  ProgressWindow(std::function<void(int id)> command, std::function<void()> close);

  void show_view(const desktop::ProgressView& view);
  const std::map<int, Made>& controls() const { return controls_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void lay_out(bool keep);

  std::function<void(int)> command_;
  std::function<void()> close_;
  std::map<int, Made> controls_;
  QProgressBar* bar_ = nullptr;
};

}  // namespace quillimar::linux_qt
