// The Home and progress layouts' rectangles at three DPIs, with a measurer whose texts have
// fixed widths in DIP and 16-DIP lines.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "desktop/ids.h"
#include "desktop/layout/layout.h"
#include "desktop/ui/fixed_width_texts.h"

namespace quillimar::desktop {
namespace {

using testing::FixedWidthTexts;

// English texts of Home, idle, as DIP widths on one line.
const std::map<int, int> english = {
    {ids::language_button, 44}, {ids::title, 80},  {ids::tagline, 500},   {ids::status_line, 80},
    {ids::how_text, 600},       {ids::tray_note, 450}, {ids::settings_or_messages, 50}, {ids::open_received, 110},
    {ids::queue_text, 200},     {ids::disconnect, 60}, {ids::clear_queue, 90}, {ids::send_queue, 90},
    {ids::show_code, 100},      {ids::scan, 95},       {ids::send_files, 70}, {ids::send_folder, 75},
    {ids::send_text, 90}};
const std::set<int> hidden_when_idle = {ids::send_files, ids::send_folder, ids::send_text, ids::disconnect,
                                        ids::queue_text, ids::send_queue, ids::clear_queue};

std::map<int, Rect> by_id(const WindowLayout& layout) {
  std::map<int, Rect> out;
  for (const auto& p : layout.placements) out[p.id] = p.rect;
  return out;
}

TEST(HomeLayout, IdleInEnglishAtThreeDpis) {
  struct Case {
    int dpi;
    std::map<int, Rect> rects;
  };
  const Case cases[] = {
      {96,
       {{ids::app_icon, {20, 20, 48, 48}},
        {ids::language_button, {330, 20, 90, 30}},
        {ids::title, {80, 20, 242, 17}},
        {ids::tagline, {80, 37, 242, 49}},
        {ids::status_line, {20, 104, 400, 17}},
        {ids::how_text, {20, 129, 400, 33}},
        {ids::show_code, {20, 176, 196, 38}},
        {ids::scan, {224, 176, 196, 38}},
        {ids::tray_note, {20, 228, 400, 33}},
        {ids::settings_or_messages, {20, 273, 88, 30}},
        {ids::open_received, {116, 273, 142, 30}}}},
      // Pixels truncate: 37 DIP is 55 pixels at 144 DPI.
      {144,
       {{ids::app_icon, {30, 30, 72, 72}},
        {ids::language_button, {495, 30, 135, 45}},
        {ids::title, {120, 30, 363, 25}},
        {ids::tagline, {120, 55, 363, 73}},
        {ids::status_line, {30, 156, 600, 25}},
        {ids::how_text, {30, 193, 600, 49}},
        {ids::show_code, {30, 264, 294, 57}},
        {ids::scan, {336, 264, 294, 57}},
        {ids::tray_note, {30, 342, 600, 49}},
        {ids::settings_or_messages, {30, 409, 132, 45}},
        {ids::open_received, {174, 409, 213, 45}}}},
      {192,
       {{ids::app_icon, {40, 40, 96, 96}},
        {ids::language_button, {660, 40, 180, 60}},
        {ids::title, {160, 40, 484, 34}},
        {ids::tagline, {160, 74, 484, 98}},
        {ids::status_line, {40, 208, 800, 34}},
        {ids::how_text, {40, 258, 800, 66}},
        {ids::show_code, {40, 352, 392, 76}},
        {ids::scan, {448, 352, 392, 76}},
        {ids::tray_note, {40, 456, 800, 66}},
        {ids::settings_or_messages, {40, 546, 176, 60}},
        {ids::open_received, {232, 546, 284, 60}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dpi);
    FixedWidthTexts texts(c.dpi, english, hidden_when_idle);
    const WindowLayout layout = layout_home(c.dpi, texts);
    EXPECT_EQ(by_id(layout), c.rects);
    EXPECT_EQ(layout.client_width, 440);
    EXPECT_EQ(layout.client_height, 323);
  }
}

TEST(HomeLayout, ConnectedWithAQueueStacksTheRows) {
  FixedWidthTexts texts(96, english, {ids::how_text, ids::show_code, ids::scan, ids::send_queue});
  const auto rects = by_id(layout_home(96, texts));
  EXPECT_EQ(rects.at(ids::send_files), (Rect{20, 129, 128, 36}));
  EXPECT_EQ(rects.at(ids::send_text), (Rect{292, 129, 128, 36}));
  EXPECT_EQ(rects.at(ids::disconnect), (Rect{20, 175, 92, 30}));
  EXPECT_EQ(rects.at(ids::queue_text), (Rect{20, 219, 400, 17}));
  EXPECT_EQ(rects.at(ids::clear_queue), (Rect{20, 242, 122, 30}));
}

// Home while connected with a queue, its "send copied text" label this wide (DIP).
std::map<int, Rect> connected_with_send_text(int width) {
  std::map<int, int> texts = english;
  texts[ids::send_text] = width;
  FixedWidthTexts measured(96, texts, {ids::how_text, ids::show_code, ids::scan, ids::send_queue});
  return by_id(layout_home(96, measured));
}

TEST(HomeLayout, ALabelTooLongForAnEqualShareGetsTheRoomItNeeds) {
  // Buttons of 102, 107 and 142 DIP in 384: each gets 11 more.
  const auto rects = connected_with_send_text(110);
  EXPECT_EQ(rects.at(ids::send_files), (Rect{20, 129, 113, 36}));
  EXPECT_EQ(rects.at(ids::send_folder), (Rect{141, 129, 118, 36}));
  EXPECT_EQ(rects.at(ids::send_text), (Rect{267, 129, 153, 36}));
}

TEST(HomeLayout, LabelsTooLongForOneLineTogetherTakeTwo) {
  // 102 + 107 + 232 DIP of buttons do not fit into 400: the last one goes to a line of its own.
  const auto rects = connected_with_send_text(200);
  EXPECT_EQ(rects.at(ids::send_files), (Rect{20, 129, 102, 36}));
  EXPECT_EQ(rects.at(ids::send_folder), (Rect{130, 129, 107, 36}));
  EXPECT_EQ(rects.at(ids::send_text), (Rect{20, 129 + 46, 232, 36}));
  EXPECT_EQ(rects.at(ids::disconnect).y, 129 + 46 + 46);
}

TEST(HomeLayout, ALabelLongerThanTheLineWrapsInItsButton) {
  // 500 DIP of text in a 400-DIP button (388 for the label) take two lines.
  const auto rects = connected_with_send_text(500);
  EXPECT_EQ(rects.at(ids::send_text), (Rect{20, 129 + 46, 400, 33 + 14}));
  EXPECT_EQ(rects.at(ids::disconnect).y, 129 + 46 + 47 + 10);
}

TEST(HomeLayout, ArabicKeepsTheArithmeticForWindowsToMirror) {
  // Windows mirrors a right-to-left panel itself: the rectangles stay logical, so the
  // language button, whose logical right edge is 420, shows 20 DIP from the left edge.
  std::map<int, int> arabic = english;
  arabic[ids::language_button] = 40;
  arabic[ids::tagline] = 640;
  FixedWidthTexts texts(96, arabic, hidden_when_idle);
  const auto layout = layout_home(96, texts);
  const auto rects = by_id(layout);
  EXPECT_EQ(rects.at(ids::language_button), (Rect{334, 20, 86, 30}));
  EXPECT_EQ(layout.client_width - rects.at(ids::language_button).right(), 20);
  EXPECT_EQ(rects.at(ids::tagline), (Rect{80, 37, 246, 49}));
  EXPECT_EQ(rects.at(ids::app_icon), (Rect{20, 20, 48, 48}));
}

TEST(ButtonWidth, NeverBelow88) {
  const std::pair<int, int> cases[] = {{20, 88}, {56, 88}, {57, 89}, {100, 132}};
  for (auto [text, button] : cases) {
    FixedWidthTexts texts(96, {{ids::hide, text}});
    FlowLayout flow({96, 18, 400, 0}, texts);
    EXPECT_EQ(flow.button_width(ids::hide), button) << text;
  }
}

TEST(ProgressLayout, ButtonsRightAlignedAndHiddenCancelSkipped) {
  const std::map<int, int> widths = {{ids::hide, 30}, {ids::close_or_install, 40}};
  FixedWidthTexts running(144, widths);
  const auto layout = layout_progress(144, running);
  const auto rects = by_id(layout);
  EXPECT_EQ(rects.at(ids::title), (Rect{27, 27, 546, 30}));
  EXPECT_EQ(rects.at(ids::file_line), (Rect{27, 66, 546, 30}));
  EXPECT_EQ(rects.at(ids::progress_bar), (Rect{27, 108, 546, 18}));
  EXPECT_EQ(rects.at(ids::bytes_line), (Rect{27, 138, 546, 30}));
  EXPECT_EQ(rects.at(ids::hide), (Rect{297, 186, 132, 45}));
  EXPECT_EQ(rects.at(ids::close_or_install), (Rect{441, 186, 132, 45}));
  EXPECT_EQ(layout.client_height, 170);

  FixedWidthTexts done(96, widths, {ids::close_or_install});
  EXPECT_EQ(by_id(layout_progress(96, done)).at(ids::hide), (Rect{294, 124, 88, 30}));
}

}  // namespace
}  // namespace quillimar::desktop
