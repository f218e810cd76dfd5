// Each scripted scene, fed to a fresh UI, reaches the state its picture is meant to show.
#include <algorithm>
#include <stdexcept>

#include "scene_table.h"
#include "win/ids.h"
#include "win/ui/ui_fixture.h"

namespace quillimar::testing {
namespace {

// Declared ahead because the two types need each other: Case takes a Scenes& in its function
// pointer, and Scenes derives from WithParamInterface<Case>.
class Scenes;
struct Case {
  // Must be spelled as in the scene table, since the test looks the scene up by it; a name that
  // isn't found fails the test before anything is played.
  std::string_view name;
  // A plain function pointer, so the lambdas below can't capture anything and reach the UI only
  // through the fixture they are given.
  void (*check)(Scenes&);
};

class Scenes : public UiFixture, public ::testing::WithParamInterface<Case> {
 public:
  void play(const scenes::Scene& scene) {
    for (const scenes::Step& step : scene.steps) {
      if (const auto* e = std::get_if<engine::EngineEvent>(&step)) {
        engine_says(*e);
      } else {
        handle(std::get<win::UiEvent>(step));
      }
    }
  }
  const win::ControlView& control(int id) {
    for (const auto& c : toolkit.home)
      if (c.id == id) return c;
    throw std::out_of_range("no such control");
  }
  const win::ProgressView& progress() const { return toolkit.progress_view; }
  std::vector<win::MenuItem> menu() {
    const win::AfterAction after = handle(win::ui_event::TrayIcon{win::tray_context_menu, 0, 0});
    return std::get<win::after::PopupMenu>(after).items;
  }
};

const Case cases[] = {
    {"home-idle",
     [](Scenes& t) {
       EXPECT_EQ(t.control(win::ids::status_line).text, "Not connected");
       EXPECT_TRUE(t.control(win::ids::show_code).shown);
     }},
    {"home-connected",
     [](Scenes& t) {
       EXPECT_EQ(t.control(win::ids::status_line).text, "Connected to Nadia");
       EXPECT_TRUE(t.control(win::ids::send_files).shown);
       EXPECT_TRUE(t.control(win::ids::send_queue).shown);
       EXPECT_NE(t.control(win::ids::queue_text).text.find("2 files"), std::string::npos);
     }},
    {"tray-menu",
     [](Scenes& t) {
       const auto items = t.menu();
       EXPECT_TRUE(std::any_of(items.begin(), items.end(), [](const win::MenuItem& i) { return i.id == win::ids::send_queue; }));
     }},
    {"progress-sending",
     [](Scenes& t) {
       EXPECT_EQ(t.progress().bar, 400);
       EXPECT_TRUE(t.progress().cancel_shown);
     }},
    {"progress-done",
     [](Scenes& t) {
       EXPECT_EQ(t.progress().file_line, "Done.");
       EXPECT_EQ(t.progress().bar, win::progress_bar_full);
       EXPECT_FALSE(t.progress().cancel_shown);
     }},
};

TEST_P(Scenes, ReachTheStateTheirPictureShows) {
  const scenes::Scene* scene = scenes::find_scene(GetParam().name);
  ASSERT_NE(scene, nullptr);
  play(*scene);
  GetParam().check(*this);
}

// GoogleTest allows only letters, digits and underscores in a parameter's name, so "home-idle"
// becomes "home_idle". Two scenes that differ only in a hyphen and an underscore would clash.
std::string test_name(const ::testing::TestParamInfo<Case>& param) {
  std::string name(param.param.name);
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Table, Scenes, ::testing::ValuesIn(cases), test_name);

TEST(SceneTable, EverySceneIsCheckedAndUnknownNamesAreNot) {
  // Every case must find its scene in the test above and GoogleTest refuses repeated names, so
  // equal counts mean that a scene added without a case fails here.
  EXPECT_EQ(std::size(cases), scenes::all_scenes().size());
  EXPECT_EQ(scenes::find_scene("no-such-scene"), nullptr);
}

}  // namespace
}  // namespace quillimar::testing
