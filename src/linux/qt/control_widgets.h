#pragma once
// The widgets a screen is made of: one per control kind, with the font of its role and the text
// colour of its id; measured for the layout and placed where the layout says, mirrored for a
// right-to-left language.
#include <QWidget>

#include <functional>
#include <map>
#include <string>

#include "desktop/layout/layout.h"
#include "desktop/screens/screen_view.h"

namespace quillimar::linux_qt {

struct Made {
  QWidget* widget = nullptr;
  desktop::ControlKind kind = desktop::ControlKind::text;
};

struct ControlSignals {
  std::function<void(int id)> command;  // a button or check box was clicked
  std::function<void()> code_edited;    // the code box's text changed
};

QWidget* make_control(QWidget* parent, const desktop::ScreenControl& control, const ControlSignals& hooks);
void give_font(QWidget* widget, desktop::FontRole role);
void set_control_text(const Made& made, const std::string& text);
std::string control_text(const Made& made);
void set_control_shown(QWidget* widget, bool shown);
void apply_change(const Made& made, const desktop::ControlChange& change);

// Qt's text measuring for the layout (at 96 DPI: Qt scales device-independent pixels itself).
class WidgetMeasurer final : public desktop::Measurer {
 public:
  explicit WidgetMeasurer(const std::map<int, Made>& controls) : controls_(controls) {}
  int wrapped_text_height(int id, int width_px) override;
  int one_line_width(int id) override;
  bool visible(int id) override;

 private:
  const std::map<int, Made>& controls_;
};

// The layout's rectangles, mirrored inside client_width when the language reads right to left.
void place_controls(const std::map<int, Made>& controls, const desktop::WindowLayout& layout);
QRect placed_rect(const desktop::Rect& rect, int client_width, bool right_to_left);

}  // namespace quillimar::linux_qt
