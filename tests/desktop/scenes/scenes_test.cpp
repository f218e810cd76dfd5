// Each scripted scene, fed to a fresh UI, reaches the state its picture is meant to show.
#include <algorithm>
#include <stdexcept>

#include "core/qr/code_link.h"
#include "scene_table.h"
#include "desktop/screens/connect_screens.h"
#include "desktop/ids.h"
#include "desktop/screens/messages_screen.h"
#include "desktop/screens/settings_screen.h"
#include "desktop/ui/ui_fixture.h"

namespace quillimar::testing {
namespace {

namespace id = desktop::connect_ids;
namespace sid = desktop::settings_ids;

class Scenes;
struct Case {
  std::string_view name;
  void (*check)(Scenes&);
};

class Scenes : public UiFixture, public ::testing::WithParamInterface<Case> {
 public:
  using UiFixture::state;
  using UiFixture::toolkit;

  void play(const scenes::Scene& scene) {
    for (const scenes::Step& step : scene.steps) handle(scenes::deliver(step, state, toolkit));
  }
  const desktop::ControlView& control(int id) {
    for (const auto& c : toolkit.home)
      if (c.id == id) return c;
    throw std::out_of_range("no such control");
  }
  bool shows(int id) const { return toolkit.shown(id); }
  const std::string& picture_text() const { return toolkit.picture_text; }
  const desktop::ScreenControl& screen(int id) const { return toolkit.screen.at(id); }
  const desktop::ProgressView& progress() const { return toolkit.progress_view; }
  std::vector<desktop::MenuItem> menu() {
    const desktop::AfterAction after = handle(desktop::ui_event::TrayIcon{desktop::tray_context_menu, 0, 0});
    return std::get<desktop::after::PopupMenu>(after).items;
  }
};

const Case cases[] = {
    {"home-idle",
     [](Scenes& t) {
       EXPECT_EQ(t.control(desktop::ids::status_line).text, "Not connected");
       EXPECT_TRUE(t.control(desktop::ids::show_code).shown);
     }},
    {"home-connected",
     [](Scenes& t) {
       EXPECT_EQ(t.control(desktop::ids::status_line).text, "Connected to Nadia");
       EXPECT_TRUE(t.control(desktop::ids::send_files).shown);
       EXPECT_TRUE(t.control(desktop::ids::send_queue).shown);
       EXPECT_NE(t.control(desktop::ids::queue_text).text.find("2 files"), std::string::npos);
     }},
    {"tray-menu",
     [](Scenes& t) {
       const auto items = t.menu();
       EXPECT_TRUE(std::any_of(items.begin(), items.end(), [](const desktop::MenuItem& i) { return i.id == desktop::ids::send_queue; }));
     }},
    {"progress-sending",
     [](Scenes& t) {
       EXPECT_EQ(t.progress().bar, 400);
       EXPECT_TRUE(t.progress().cancel_shown);
     }},
    {"progress-done",
     [](Scenes& t) {
       EXPECT_EQ(t.progress().file_line, "Done.");
       EXPECT_EQ(t.progress().bar, desktop::progress_bar_full);
       EXPECT_FALSE(t.progress().cancel_shown);
     }},
    {"qr-code",
     [](Scenes& t) {
       EXPECT_EQ(t.state.connect.qr.drawn_link, scenes::find_scene("qr-code")->code_link);
       EXPECT_TRUE(t.toolkit.picture_crisp);
       EXPECT_TRUE(t.shows(id::show_typed_code));
       EXPECT_FALSE(t.shows(id::typed_code));
       EXPECT_FALSE(t.shows(id::firewall_line));
     }},
    {"qr-code-typed",
     [](Scenes& t) {
       EXPECT_TRUE(t.toolkit.picture.has_value());
       EXPECT_FALSE(t.shows(id::show_typed_code));
       EXPECT_TRUE(t.shows(id::typed_code));
       EXPECT_EQ(t.toolkit.text_of(id::typed_code), "7KQ4-M3XC");
     }},
    {"qr-firewall",
     [](Scenes& t) {
       EXPECT_TRUE(t.toolkit.picture.has_value());
       EXPECT_TRUE(t.shows(id::firewall_line));
       EXPECT_TRUE(t.shows(id::allow));
       EXPECT_TRUE(t.toolkit.screen.at(id::allow).enabled);
     }},
    {"qr-code-failed",
     [](Scenes& t) {
       EXPECT_EQ(t.picture_text(), i18n::text_for("win_qr_failed"));
       EXPECT_FALSE(t.shows(id::body));
       EXPECT_TRUE(t.shows(id::problem));
       EXPECT_TRUE(t.shows(id::try_again));
     }},
    {"scan-no-camera",
     [](Scenes& t) {
       EXPECT_EQ(t.picture_text(), i18n::text_for("win_scan_no_camera"));
       EXPECT_TRUE(t.shows(id::retry_camera));
       EXPECT_FALSE(t.shows(id::camera_settings));
     }},
    {"scan-typing",
     [](Scenes& t) {
       EXPECT_TRUE(t.shows(id::code_box));
       EXPECT_EQ(t.toolkit.text_of(id::code_box), "7KQ4-M");
       EXPECT_FALSE(t.state.connect.scan.joining);
     }},
    {"scan-join-failed",
     [](Scenes& t) {
       EXPECT_EQ(t.toolkit.text_of(id::code_box), "HJ4W-N7QA");
       EXPECT_TRUE(t.toolkit.screen.at(id::code_box).enabled);
       EXPECT_NE(t.toolkit.text_of(id::problem).find("error 1168"), std::string::npos);
       EXPECT_FALSE(t.state.connect.scan.joining);
     }},
    {"scan-joining",
     [](Scenes& t) {
       EXPECT_TRUE(t.state.connect.scan.joining);
       EXPECT_EQ(t.picture_text(), "Joining Nadia's Wi-Fi network…");
       EXPECT_EQ(t.toolkit.text_of(id::status), "Joining Nadia's Wi-Fi network…");
       EXPECT_TRUE(t.shows(id::status));
       EXPECT_FALSE(t.toolkit.screen.at(id::type_code).enabled);
     }},
    {"settings-default",
     [](Scenes& t) {
       EXPECT_FALSE(t.screen(sid::update_status).shown);
       EXPECT_EQ(t.screen(sid::update_button).text, "Check for updates");
     }},
    {"settings-language",
     [](Scenes& t) {
       EXPECT_EQ(t.screen(sid::language).items.size(), i18n::languages().size() + 1);
       EXPECT_EQ(t.toolkit.calls.back(), "drop down languages");
     }},
    {"settings-update-available",
     [](Scenes& t) {
       EXPECT_EQ(t.screen(sid::update_status).text, i18n::text_for("win_update_available"));
       EXPECT_EQ(t.screen(sid::update_button).text, i18n::text_for("win_menu_install_update"));
       EXPECT_TRUE(t.screen(sid::update_button).enabled);
       EXPECT_TRUE(t.toolkit.balloons.empty());
     }},
    {"settings-downloading",
     [](Scenes& t) {
       EXPECT_EQ(t.screen(sid::update_status).text, "Downloading the update… 45%");
       EXPECT_FALSE(t.screen(sid::update_button).enabled);
     }},
    {"settings-check-failed",
     [](Scenes& t) {
       EXPECT_EQ(t.screen(sid::update_status).text, i18n::text_for("win_update_check_failed"));
       EXPECT_TRUE(t.screen(sid::update_button).enabled);
     }},
    {"messages",
     [](Scenes& t) {
       EXPECT_EQ(t.screen(desktop::messages_ids::count).text, "2 of 2");
       EXPECT_TRUE(t.screen(desktop::messages_ids::count).shown);
       EXPECT_TRUE(t.screen(desktop::messages_ids::open_link).shown);
       EXPECT_TRUE(t.screen(desktop::messages_ids::older).enabled);
     }},
};

TEST_P(Scenes, ReachTheStateTheirPictureShows) {
  const scenes::Scene* scene = scenes::find_scene(GetParam().name);
  ASSERT_NE(scene, nullptr);
  play(*scene);
  GetParam().check(*this);
}

std::string test_name(const ::testing::TestParamInfo<Case>& param) {
  std::string name(param.param.name);
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Table, Scenes, ::testing::ValuesIn(cases), test_name);

TEST(SceneTable, EverySceneIsCheckedAndUnknownNamesAreNot) {
  EXPECT_EQ(std::size(cases), scenes::all_scenes().size());
  EXPECT_EQ(scenes::find_scene("no-such-scene"), nullptr);
}

TEST(SceneTable, OnlyTheCodeSceneNamesALinkAndItIsOneOfOurs) {
  for (const scenes::Scene& scene : scenes::all_scenes()) {
    EXPECT_EQ(scene.code_link.has_value(), scene.name == "qr-code") << scene.name;
    if (scene.code_link) {
      EXPECT_TRUE(qr::parse_code_link(*scene.code_link).has_value());
    }
  }
}

}  // namespace
}  // namespace quillimar::testing
