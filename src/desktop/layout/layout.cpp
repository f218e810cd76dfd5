#include "desktop/layout/layout.h"

#include <algorithm>
#include <array>

#include "desktop/ids.h"

namespace quillimar::desktop {

namespace {
constexpr int row_spacing = 8;
constexpr int button_height = 30;
constexpr int narrowest_text_for_padding = 57;
constexpr int narrowest_button = 88;
constexpr int button_padding = 32;
// What a push button's frame and focus rectangle take from its label, each side.
constexpr int button_label_inset_x = 6;
constexpr int button_label_inset_y = 7;

struct Line {
  std::size_t first = 0, count = 0;
  int width = 0;  // the buttons with their spacing
};

// The lines buttons of these widths take, in order, on lines this wide.
std::vector<Line> lines_of(std::span<const int> widths, int line) {
  std::vector<Line> lines;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    if (lines.empty() || lines.back().width + row_spacing + widths[i] > line) {
      lines.push_back({i, 1, widths[i]});
    } else {
      ++lines.back().count;
      lines.back().width += row_spacing + widths[i];
    }
  }
  return lines;
}

}  // namespace

int pixels(int dip, int dpi) { return dip * dpi / 96; }

int FlowLayout::text_height(int id, int width_dip) {
  const int dpi = cursor_.dpi;
  return measure_.wrapped_text_height(id, pixels(width_dip, dpi)) * 96 / dpi + 1;
}

int FlowLayout::button_width(int id) {
  const int w = measure_.one_line_width(id) * 96 / cursor_.dpi;
  return w < narrowest_text_for_padding ? narrowest_button : w + button_padding;
}

void FlowLayout::place(int id, int x, int y, int width, int height) {
  const int dpi = cursor_.dpi;
  placements_.push_back({id, {pixels(x, dpi), pixels(y, dpi), pixels(width, dpi), pixels(height, dpi)}});
}

void FlowLayout::place_text(int id, int gap) {
  if (!measure_.visible(id)) return;
  const int width = cursor_.width - 2 * cursor_.margin;
  const int height = text_height(id, width);
  place(id, cursor_.margin, cursor_.y, width, height);
  cursor_.y += height + gap;
}

// The visible buttons and the widths their labels want, never wider than the line.
FlowLayout::Buttons FlowLayout::visible_buttons(std::span<const int> ids, int line) {
  Buttons buttons;
  for (int id : ids)
    if (measure_.visible(id)) {
      buttons.ids.push_back(id);
      buttons.widths.push_back(std::min(button_width(id), line));
    }
  return buttons;
}

void FlowLayout::place_equal_row(std::span<const int> ids, int height) {
  const int line = cursor_.width - 2 * cursor_.margin;
  const Buttons shown = visible_buttons(ids, line);
  if (shown.ids.empty()) return;
  int needed = 0;
  for (int w : shown.widths) needed += w;
  const int n = static_cast<int>(shown.ids.size());
  const int free = line - row_spacing * (n - 1);
  if (needed <= free) {
    // Equal shares, or each label's own width and an equal part of what is left.
    const bool equal = std::all_of(shown.widths.begin(), shown.widths.end(), [&](int w) { return w <= free / n; });
    std::vector<int> widths(shown.ids.size(), free / n);
    if (!equal)
      for (std::size_t i = 0; i < shown.ids.size(); ++i) widths[i] = shown.widths[i] + (free - needed) / n;
    cursor_.y += place_button_line(shown.ids, widths, height, cursor_.margin) + 10;
    return;
  }
  for (const Line& l : lines_of(shown.widths, line))
    cursor_.y += place_button_line(std::span(shown.ids).subspan(l.first, l.count),
                                   std::span(shown.widths).subspan(l.first, l.count), height, cursor_.margin) +
                 10;
}

int FlowLayout::place_button_line(std::span<const int> ids, std::span<const int> widths, int height, int x) {
  int line_height = height;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const int label_width = widths[i] - 2 * button_label_inset_x;
    if (measure_.one_line_width(ids[i]) * 96 / cursor_.dpi > label_width)
      line_height = std::max(line_height, text_height(ids[i], label_width) + 2 * button_label_inset_y);
  }
  for (std::size_t i = 0; i < ids.size(); ++i) {
    place(ids[i], x, cursor_.y, widths[i], line_height);
    x += widths[i] + row_spacing;
  }
  return line_height;
}

int FlowLayout::button_row_width(std::span<const int> ids) {
  int width = -row_spacing;
  for (int id : ids)
    if (measure_.visible(id)) width += button_width(id) + row_spacing;
  return std::max(width, 0);
}

void FlowLayout::place_button_row(std::span<const int> ids, Align align, int gap) {
  const int line = cursor_.width - 2 * cursor_.margin;
  const Buttons shown = visible_buttons(ids, line);
  const std::vector<Line> lines = lines_of(shown.widths, line);
  for (const Line& l : lines) {
    int x = cursor_.margin;
    if (align == Align::centre) x = std::max((cursor_.width - l.width) / 2, cursor_.margin);
    if (align == Align::right) x = std::max(cursor_.width - l.width - cursor_.margin, cursor_.margin);
    cursor_.y += place_button_line(std::span(shown.ids).subspan(l.first, l.count),
                                   std::span(shown.widths).subspan(l.first, l.count), button_height, x) +
                 (&l == &lines.back() ? gap : row_spacing);
  }
}

WindowLayout layout_home(int dpi, Measurer& measurer) {
  constexpr int width = 440, margin = 20, icon = 48;
  FlowLayout flow({dpi, margin, width, margin}, measurer);
  flow.place(ids::app_icon, margin, margin, icon, icon);

  const int language_text = measurer.one_line_width(ids::language_button) * 96 / dpi;
  flow.place(ids::language_button, 374 - language_text, margin, language_text + 46, 30);

  const int text_left = 80, text_width = 286 - language_text;
  const int t = flow.text_height(ids::title, text_width);
  const int g = flow.text_height(ids::tagline, text_width);
  const int top = std::max(icon - t - g, 0) / 2 + margin;
  flow.place(ids::title, text_left, top, text_width, t);
  flow.place(ids::tagline, text_left, top + t, text_width, g);

  int& y = flow.cursor().y;
  y = std::max(top + t + g, margin + icon) + 18;
  flow.place_text(ids::status_line, 8);
  flow.place_text(ids::how_text, 14);
  flow.place_equal_row(std::to_array({ids::show_code, ids::scan}), 38);
  flow.place_equal_row(std::to_array({ids::send_files, ids::send_folder, ids::send_text}), 36);
  flow.place_button_row(std::to_array({ids::disconnect}), Align::left, 14);
  flow.place_text(ids::queue_text, 6);
  flow.place_button_row(std::to_array({ids::send_queue, ids::clear_queue}), Align::left, 14);
  y += 4;
  flow.place_text(ids::tray_note, 12);
  flow.place_button_row(std::to_array({ids::settings_or_messages, ids::open_received}), Align::left, 0);
  return {flow.placements(), width, y + margin};
}

WindowLayout layout_progress(int dpi, Measurer& measurer) {
  constexpr int width = 400, margin = 18, line = 364;
  FlowLayout flow({dpi, margin, width, margin}, measurer);
  int& y = flow.cursor().y;
  // A fixed line, skipped without taking space when hidden.
  const auto fixed = [&](int id, int height, int advance) {
    if (!measurer.visible(id)) return;
    flow.place(id, margin, y, line, height);
    y += advance;
  };
  fixed(ids::title, 20, 44 - margin);
  fixed(ids::file_line, 20, 28);
  fixed(ids::progress_bar, 12, 20);
  fixed(ids::bytes_line, 20, 32);
  flow.place_button_row(std::to_array({ids::hide, ids::close_or_install}), Align::right, 0);
  return {flow.placements(), width, y + 16};
}

}  // namespace quillimar::desktop
