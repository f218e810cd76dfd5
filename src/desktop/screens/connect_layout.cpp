// Where the controls of the two connect screens go.
#include "desktop/screens/screen_layouts.h"

#include <array>

#include "desktop/screens/connect_screens.h"

namespace quillimar::desktop {

namespace {
namespace id = connect_ids;
constexpr int margin = 22;
}  // namespace

WindowLayout layout_qr_screen(int dpi, Measurer& measurer) {
  constexpr int width = 420, picture = 280;
  FlowLayout flow({dpi, margin, width, margin}, measurer);
  int& y = flow.cursor().y;
  flow.place_text(id::heading, 8);
  flow.place_text(id::body, 12);
  flow.place(id::picture, (width - picture) / 2, y, picture, picture);
  y += 290;
  flow.place_text(id::status, 6);
  if (measurer.visible(id::show_typed_code)) {
    const int button = flow.button_width(id::show_typed_code);
    flow.place(id::show_typed_code, (width - button) / 2, y, button, 30);
    y += 38;
  }
  flow.place_text(id::code_hint, 2);
  flow.place_text(id::typed_code, 10);
  flow.place_text(id::problem, 8);
  flow.place_text(id::firewall_line, 6);
  flow.place_button_row(std::to_array({id::allow}), Align::left, 10);
  flow.place_text(id::label, 8);
  flow.place_text(id::note_qr, 14);
  flow.place_button_row(std::to_array({id::try_again, id::close}), Align::right, 0);
  return {flow.placements(), width, y + 20};
}

WindowLayout layout_scan_screen(int dpi, Measurer& measurer) {
  constexpr int width = 480, box_width = 260, box_height = 44;
  FlowLayout flow({dpi, margin, width, margin}, measurer);
  int& y = flow.cursor().y;
  flow.place_text(id::heading, 8);
  flow.place_text(id::body, 12);
  flow.place(id::picture, margin, y, width - 2 * margin, 270);
  y += 278;
  flow.place_button_row(
      std::to_array({id::switch_camera, id::camera_settings, id::retry_camera, id::open_picture, id::type_code}),
      Align::centre, 10);
  flow.place_text(id::status, 6);
  flow.place_text(id::problem, 8);
  if (measurer.visible(id::code_box)) {
    flow.place_text(id::label, 4);
    flow.place(id::code_box, (width - box_width) / 2, y, box_width, box_height);
    y += 56;
  }
  flow.place_text(id::note_scan, 14);
  flow.place_button_row(std::to_array({id::close}), Align::right, 0);
  return {flow.placements(), width, y + 20};
}

}  // namespace quillimar::desktop
