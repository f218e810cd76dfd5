#pragma once
// The top-to-bottom flow layout, measured in 96-DPI units (DIP). Text sizes come from a
// Measurer (the window system's text measuring); everything else is arithmetic here.
#include <span>
#include <vector>

namespace quillimar::desktop {

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;  // pixels
  int right() const { return x + width; }
  bool operator==(const Rect&) const = default;
};

// Pixels of a DIP value at a DPI (truncating).
int pixels(int dip, int dpi);

// What the window system measures, in pixels, with the control's own font at the layout's DPI.
class Measurer {
 public:
  virtual ~Measurer() = default;
  // Height of the control's text word-wrapped into width_px (an empty text measures as "X").
  virtual int wrapped_text_height(int id, int width_px) = 0;
  // Width of the control's text on one line.
  virtual int one_line_width(int id) = 0;
  virtual bool visible(int id) = 0;
};

struct Placement {
  int id = 0;
  Rect rect;
  bool operator==(const Placement&) const = default;
};

struct LayoutCursor {
  int dpi = 96;
  int margin = 0;  // DIP
  int width = 0;   // panel width, DIP
  int y = 0;       // DIP
};

enum class Align { left, centre, right };

class FlowLayout {
 public:
  FlowLayout(LayoutCursor cursor, Measurer& measurer) : cursor_(cursor), measure_(measurer) {}

  // DIP height of a control's text wrapped to width_dip.
  int text_height(int id, int width_dip);
  // DIP width of a button: its text plus padding, never below 88.
  int button_width(int id);

  void place(int id, int x, int y, int width, int height);  // DIP
  void place_text(int id, int gap);
  // Buttons across the line, equally wide unless a label needs more, at least height tall;
  // when their labels do not fit on one line together, as many lines as they need.
  void place_equal_row(std::span<const int> ids, int height);
  // Buttons as wide as their labels, aligned on the line; those that don't fit between the
  // margins together go on further lines, and a label wider than the line wraps in its button.
  void place_button_row(std::span<const int> ids, Align align, int gap);
  // DIP width of the row's visible buttons with their spacing; 0 when none is visible.
  int button_row_width(std::span<const int> ids);

  LayoutCursor& cursor() { return cursor_; }
  const std::vector<Placement>& placements() const { return placements_; }

 private:
  struct Buttons {
    std::vector<int> ids, widths;
  };
  Buttons visible_buttons(std::span<const int> ids, int line);
  // One line of buttons of these widths from x; a label wider than its button wraps and makes
  // the line taller. Gives the line's height.
  int place_button_line(std::span<const int> ids, std::span<const int> widths, int height, int x);

  LayoutCursor cursor_;
  Measurer& measure_;
  std::vector<Placement> placements_;
};

struct WindowLayout {
  std::vector<Placement> placements;
  int client_width = 0, client_height = 0;  // DIP
};

WindowLayout layout_home(int dpi, Measurer& measurer);
WindowLayout layout_progress(int dpi, Measurer& measurer);

}  // namespace quillimar::desktop
