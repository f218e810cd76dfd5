#pragma once
// What the main window (or the progress window) shows: the controls of one screen, made from
// its model, laid out by the screen's layout function, changed in place and read back.
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

#include "desktop/screens/screen_view.h"
#include "linux/qt/control_widgets.h"

namespace quillimar::linux_qt {

class PictureWidget;

class Panel final : public QWidget {
  Q_OBJECT
 public:
  using Layout = std::function<desktop::WindowLayout(desktop::Measurer&)>;

  // Every control in tab order with its contents, not yet laid out.
  Panel(QWidget* parent, const std::vector<desktop::ScreenControl>& controls, Layout layout, ControlSignals hooks);

  void apply(const std::vector<desktop::ControlChange>& changes);
  // Places the controls; gives the client size the layout asks for.
  QSize lay_out();

  // Nothing when the panel has no such control.
  const Made* find(int id) const;
  PictureWidget* picture() const { return picture_; }
  const std::map<int, Made>& controls() const { return controls_; }
  desktop::SettingsForm read_settings_form() const;
  // The command Enter gives: the focused push button's, else the default button's, else OK's.
  int enter_command() const;
  void focus_first_control();

 private:
  std::map<int, Made> controls_;
  std::vector<int> order_;
  Layout layout_;
  PictureWidget* picture_ = nullptr;
  int default_button_ = 0;
};

}  // namespace quillimar::linux_qt
