// Tab goes through a screen's controls in the order a person reads them: top to bottom, and
// along a row from its start (a right-to-left window mirrors the rows, so the order holds).
#include <gtest/gtest.h>

#include <algorithm>

#include "desktop/ids.h"
#include "desktop/screens/screen_layouts.h"
#include "desktop/screens/settings_screen.h"
#include "desktop/ui/fixed_width_texts.h"
#include "desktop/ui/ui_fixture.h"

namespace quillimar::desktop {
namespace {

bool takes_tab(ControlKind kind) {
  switch (kind) {
    case ControlKind::text:
    case ControlKind::centred_text:
    case ControlKind::path_text:
    case ControlKind::picture: return false;
    default: return true;
  }
}

class TabOrder : public testing::UiFixture {
 protected:
  // The shown screen's controls that take the focus, in creation order, which is tab order.
  std::vector<int> tab_order() const {
    std::vector<int> ids;
    for (int id : toolkit.screen_order)
      if (takes_tab(toolkit.screen.at(id).kind)) ids.push_back(id);
    return ids;
  }
  // The same controls sorted by where the layout puts them with every control shown.
  std::vector<int> reading_order() const {
    std::map<int, int> widths;
    for (int id : toolkit.screen_order) widths[id] = 60;
    testing::FixedWidthTexts texts(96, widths);
    const WindowLayout layout = layout_screen(*toolkit.screen_kind, 96, texts);
    std::vector<Placement> placed;
    for (const auto& p : layout.placements)
      if (toolkit.screen.contains(p.id) && takes_tab(toolkit.screen.at(p.id).kind)) placed.push_back(p);
    std::stable_sort(placed.begin(), placed.end(), [](const Placement& a, const Placement& b) {
      return std::pair(a.rect.y, a.rect.x) < std::pair(b.rect.y, b.rect.x);
    });
    std::vector<int> ids;
    for (const auto& p : placed) ids.push_back(p.id);
    return ids;
  }
};

TEST_F(TabOrder, EveryScreenIsTabbedInReadingOrder) {
  const std::pair<const char*, std::function<void()>> screens[] = {
      {"settings", [&] { handle(ui_event::MenuChosen{ids::menu_settings}); }},
      {"qr code", [&] { handle(ui_event::MenuChosen{ids::show_code}); }},
      {"scan", [&] { handle(ui_event::MenuChosen{ids::scan}); }},
      {"messages", [&] { engine_says(engine::event::MessagesArrived{"Pixel", {"one", "two"}}); }},
  };
  for (const auto& [name, open] : screens) {
    SCOPED_TRACE(name);
    open();
    ASSERT_TRUE(toolkit.screen_kind);
    EXPECT_EQ(tab_order(), reading_order());
    EXPECT_GE(tab_order().size(), 2u);
  }
}

}  // namespace
}  // namespace quillimar::desktop
