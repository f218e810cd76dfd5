#include "desktop/screens/screen_layouts.h"

#include <algorithm>
#include <array>

#include "desktop/screens/messages_screen.h"
#include "desktop/screens/settings_screen.h"

namespace quillimar::desktop {

namespace {

void place_checkboxes(FlowLayout& flow, Measurer& measurer) {
  namespace sid = settings_ids;
  constexpr int margin = 22, width = 416, text_width = 392;
  std::vector<int> shown;
  for (int id : {sid::start_at_login, sid::open_folder, sid::fast, sid::auto_update})
    if (measurer.visible(id)) shown.push_back(id);
  int& y = flow.cursor().y;
  for (int id : shown) {
    const int h = std::max(flow.text_height(id, text_width), 20);
    flow.place(id, margin, y, width, h + 2);
    y += h + (id == shown.back() ? 14 : 10);
  }
}

}  // namespace

WindowLayout layout_screen(ScreenKind kind, int dpi, Measurer& measurer) {
  switch (kind) {
    case ScreenKind::qr_code: return layout_qr_screen(dpi, measurer);
    case ScreenKind::scan: return layout_scan_screen(dpi, measurer);
    case ScreenKind::settings: return layout_settings(dpi, measurer);
    case ScreenKind::messages: break;
  }
  return layout_messages(dpi, measurer);
}

WindowLayout layout_settings(int dpi, Measurer& measurer) {
  namespace sid = settings_ids;
  constexpr int width = 460, margin = 22, line = 416;
  FlowLayout flow({dpi, margin, width, margin}, measurer);
  int& y = flow.cursor().y;
  flow.place_text(sid::language_label, 4);
  flow.place(sid::language, margin, y, line, 360);  // the height of the dropped-down list
  y += 54;
  flow.place_text(sid::name_label, 4);
  flow.place(sid::name, margin, y, line, 26);
  y += 42;
  flow.place_text(sid::folder_label, 4);
  const int d = flow.button_width(sid::change_folder);
  flow.place(sid::folder, margin, y + 6, line - d - 10, 20);
  flow.place(sid::change_folder, margin + line - d, y, d, 30);
  y += 46;
  place_checkboxes(flow, measurer);
  flow.place_text(sid::refused, 10);
  flow.place_button_row(std::to_array({sid::privacy, sid::log_file}), Align::left, 8);
  if (measurer.visible(sid::auto_update)) {
    flow.place_text(sid::version, 4);
    flow.place_text(sid::update_status, 6);
    flow.place_button_row(std::to_array({sid::update_button}), Align::left, 16);
  } else if (measurer.visible(sid::update_status)) {
    flow.place_text(sid::version, 4);
    flow.place_text(sid::update_status, 16);
  } else {
    flow.place_text(sid::version, 16);
  }
  flow.place_button_row(std::to_array({sid::save, sid::cancel}), Align::right, 0);
  return {flow.placements(), width, y + 20};
}

WindowLayout layout_messages(int dpi, Measurer& measurer) {
  namespace mid = messages_ids;
  constexpr int width = 440, margin = 20, line = 400, row_gap = 16;
  FlowLayout flow({dpi, margin, width, margin}, measurer);
  int& y = flow.cursor().y;
  flow.place(mid::from, margin, margin, line, 20);
  y = 42;
  flow.place_text(mid::count, 6);
  flow.place(mid::text, margin, y, line, 170);
  y += 180;
  const auto paging = std::to_array({mid::older, mid::newer});
  const auto actions = std::to_array({mid::copy, mid::open_link, mid::close});
  // Both rows share one line when they fit on it; else the actions go below.
  const int paging_width = flow.button_row_width(paging);
  const bool one_line = paging_width == 0 || paging_width + row_gap + flow.button_row_width(actions) <= line;
  const int row = y;
  flow.place_button_row(paging, Align::left, 8);
  if (one_line) y = row;
  flow.place_button_row(actions, Align::right, 6);
  if (measurer.visible(mid::copied)) {
    flow.place(mid::copied, margin, y, line, 18);
    y += 18;
  }
  return {flow.placements(), width, y + 14};
}

}  // namespace quillimar::desktop
