#pragma once
// The program's normal top-level window: one panel at a time, sized to it. Its close box, Esc,
// Enter and files dropped on it become the program's events.
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

class QMimeData;

namespace quillimar::linux_qt {

class Panel;

struct WindowSignals {
  std::function<void()> close;
  std::function<void(int id)> command;
  std::function<void(std::vector<std::filesystem::path>)> dropped;
};

class MainWindow final : public QWidget {
  Q_OBJECT
 public:
  explicit MainWindow(WindowSignals hooks);

  // The panel in place of the one shown (which goes); the window takes its size.
  void show_panel(Panel* panel);
  Panel* panel() const { return panel_; }
  // keep: the window stays where it is; otherwise it is centred on its screen.
  void fit_panel(bool keep);
  // Files dropped from a file manager are taken only while this is set.
  void take_drops(bool take) { take_drops_ = take; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  WindowSignals hooks_;
  Panel* panel_ = nullptr;
  bool take_drops_ = false;
};

// The local files of a drop; empty when it carries none.
std::vector<std::filesystem::path> dropped_files(const QMimeData& data);

}  // namespace quillimar::linux_qt
