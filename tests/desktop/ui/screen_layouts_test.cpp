// The Settings and Messages layouts at 96 DPI with texts of fixed widths (a text line
// measures 17 DIP).
#include <gtest/gtest.h>

#include <array>

#include "desktop/screens/messages_screen.h"
#include "desktop/screens/screen_layouts.h"
#include "desktop/screens/settings_screen.h"
#include "desktop/ui/fixed_width_texts.h"

namespace quillimar::desktop {
namespace {

using testing::FixedWidthTexts;
namespace sid = settings_ids;
namespace mid = messages_ids;

std::map<int, Rect> by_id(const WindowLayout& layout) {
  std::map<int, Rect> out;
  for (const auto& p : layout.placements) out[p.id] = p.rect;
  return out;
}

// One line each, except the start-at-login box, which wraps to two lines at 392 DIP.
const std::map<int, int> settings_texts = {
    {sid::language_label, 60}, {sid::name_label, 40},   {sid::folder_label, 100}, {sid::change_folder, 60},
    {sid::start_at_login, 500}, {sid::open_folder, 300}, {sid::fast, 300},         {sid::auto_update, 250},
    {sid::refused, 300},       {sid::privacy, 90},      {sid::log_file, 110},     {sid::version, 80},
    {sid::update_status, 150}, {sid::update_button, 120}, {sid::save, 40},        {sid::cancel, 50}};

TEST(SettingsLayout, RowsFromTopToBottom) {
  FixedWidthTexts texts(96, settings_texts, {sid::refused});
  const WindowLayout layout = layout_settings(96, texts);
  auto r = by_id(layout);
  EXPECT_EQ(r[sid::language], (Rect{22, 43, 416, 360}));
  EXPECT_EQ(r[sid::name], (Rect{22, 118, 416, 26}));
  EXPECT_EQ(r[sid::change_folder].right(), 438);
  EXPECT_EQ(r[sid::change_folder].y, 181);
  EXPECT_EQ(r[sid::folder], (Rect{22, 187, 416 - r[sid::change_folder].width - 10, 20}));
  EXPECT_EQ(r[sid::start_at_login], (Rect{22, 227, 416, 35}));  // two lines of 16 and 1
  EXPECT_EQ(r[sid::open_folder].y, 227 + 33 + 10);
  EXPECT_EQ(r[sid::auto_update].y, r[sid::fast].y + 30);
  EXPECT_EQ(r[sid::privacy].y, r[sid::auto_update].y + 20 + 14);
  EXPECT_FALSE(r.contains(sid::refused));
  EXPECT_EQ(r[sid::cancel].right(), 438);
  EXPECT_EQ(r[sid::save].y, r[sid::cancel].y);
  EXPECT_EQ(layout.client_width, 460);
  EXPECT_GT(r[sid::save].y, r[sid::update_button].y);
}

TEST(SettingsLayout, TheStoreCopyEndsAfterTheVersion) {
  FixedWidthTexts full(96, settings_texts);
  FixedWidthTexts store(96, settings_texts, {sid::auto_update, sid::update_status, sid::update_button});
  const WindowLayout with_updates = layout_settings(96, full);
  const WindowLayout without = layout_settings(96, store);
  auto r = by_id(without);
  EXPECT_FALSE(r.contains(sid::update_button));
  EXPECT_EQ(r[sid::privacy].y, r[sid::fast].y + 20 + 14 + 17 + 10);  // fast is the last box; then the red line
  EXPECT_EQ(r[sid::save].y, r[sid::version].y + 17 + 16);
  EXPECT_LT(without.client_height, with_updates.client_height);
}

TEST(MessagesLayout, BothButtonRowsShareOneLineOnlyWhenTheyFit) {
  const std::map<int, int> texts = {{mid::count, 40}, {mid::older, 50}, {mid::newer, 50}, {mid::copy, 40},
                                    {mid::open_link, 70}, {mid::close, 40}, {mid::copied, 50}};
  FixedWidthTexts without_copied(96, texts, {mid::copied});
  FixedWidthTexts with_copied(96, texts);
  auto r = by_id(layout_messages(96, without_copied));
  EXPECT_EQ(r[mid::from], (Rect{20, 20, 400, 20}));
  EXPECT_EQ(r[mid::text], (Rect{20, 65, 400, 170}));
  // Five buttons of at least 88 DIP do not fit into 400: the actions go below, none overlaps.
  EXPECT_EQ(r[mid::older].x, 20);
  EXPECT_EQ(r[mid::older].y, 245);
  EXPECT_EQ(r[mid::copy].y, 245 + 30 + 8);
  EXPECT_EQ(r[mid::close].right(), 420);
  EXPECT_EQ(layout_messages(96, with_copied).client_height, layout_messages(96, without_copied).client_height + 18);

  FixedWidthTexts one_message(96, texts, {mid::copied, mid::older, mid::newer, mid::count});
  auto single = by_id(layout_messages(96, one_message));
  EXPECT_FALSE(single.contains(mid::older));
  EXPECT_EQ(single[mid::copy].y, 42 + 180);
  EXPECT_EQ(single[mid::close].right(), 420);
}

TEST(FlowLayout, AButtonRowIsAsWideAsItsVisibleButtons) {
  FixedWidthTexts texts(96, {{1, 40}, {2, 100}, {3, 60}}, {3});
  FlowLayout flow({96, 20, 440, 0}, texts);
  EXPECT_EQ(flow.button_row_width(std::to_array({1, 2, 3})), 88 + 8 + 132);
  EXPECT_EQ(flow.button_row_width(std::to_array({3})), 0);
}

// The Scan screen's five buttons in a long language: no button past a margin.
TEST(FlowLayout, AButtonRowTooWideForTheLineTakesAsManyLinesAsItNeeds) {
  FixedWidthTexts texts(96, {{1, 100}, {2, 100}, {3, 100}, {4, 100}, {5, 100}}, {5});
  const auto ids = std::to_array({1, 2, 3, 4, 5});
  FlowLayout centred({96, 20, 480, 300}, texts);
  centred.place_button_row(ids, Align::centre, 10);
  auto r = by_id({centred.placements(), 480, 0});
  // Three of 132 DIP with their spacing are 412 of the 440 between the margins; the fourth goes below.
  EXPECT_EQ(r[1], (Rect{34, 300, 132, 30}));
  EXPECT_EQ(r[3], (Rect{314, 300, 132, 30}));
  EXPECT_EQ(r[4], (Rect{174, 338, 132, 30}));
  EXPECT_FALSE(r.contains(5));
  EXPECT_EQ(centred.cursor().y, 338 + 30 + 10);

  FlowLayout right({96, 20, 480, 0}, texts);
  right.place_button_row(ids, Align::right, 0);
  r = by_id({right.placements(), 480, 0});
  EXPECT_EQ(r[1].x, 48);
  EXPECT_EQ(r[3].right(), 460);
  EXPECT_EQ(r[4].right(), 460);

  // A label wider than the whole line wraps in a button as wide as the line.
  FixedWidthTexts long_label(96, {{6, 600}});
  FlowLayout wraps({96, 20, 480, 0}, long_label);
  wraps.place_button_row(std::to_array({6}), Align::centre, 0);
  const Rect wide = by_id({wraps.placements(), 480, 0})[6];
  EXPECT_EQ(wide.x, 20);
  EXPECT_EQ(wide.width, 440);
  EXPECT_GT(wide.height, 30);

  // A row that fits stays on one line, where it always stood.
  FlowLayout fits({96, 20, 480, 0}, texts);
  fits.place_button_row(std::to_array({1, 2}), Align::centre, 0);
  EXPECT_EQ(by_id({fits.placements(), 480, 0})[1], (Rect{104, 0, 132, 30}));
}

}  // namespace
}  // namespace quillimar::desktop
