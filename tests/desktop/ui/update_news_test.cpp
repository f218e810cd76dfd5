// The UI thread's side of updates: each piece of news, installing the ready update, and the
// start after an update.
#include <gtest/gtest.h>

#include "quillimar/build_settings.h"
#include "desktop/ids.h"
#include "desktop/screens/settings_screen.h"
#include "desktop/ui/ui_fixture.h"
#include "desktop/updates/update_runner.h"

namespace quillimar::desktop {
namespace {

using engine::Phase;
using testing::snapshot;
using Calls = std::vector<std::string>;

desktop::update::Manifest build(std::uint32_t number) {
  desktop::update::Manifest m;
  m.version = "1.1";
  m.build = number;
  return m;
}

class UpdateNews : public testing::UiFixture {
 protected:
  void news(desktop::update::UpdateNews item) {
    state.update.news->push(std::move(item));
    handle(ui_event::UpdateNews{});
  }
  Calls take_calls() { return std::exchange(toolkit.calls, {}); }
  void check(bool asked) {
    if (asked) {
      install_ready_update(state, toolkit);  // with nothing ready it looks for an update
    } else {
      state.settings.last_update_check = 0;
      handle(ui_event::Timer{3});
    }
    take_calls();
    logs.clear();
  }
};

TEST_F(UpdateNews, AutomaticCheckAnnouncesANewerBuildOnce) {
  check(false);
  news(desktop::update::CheckFinished{build(6)});
  EXPECT_EQ(logs, Calls{"Update: build 6 is available (this is build 5)"});
  EXPECT_EQ(state.settings.last_update_check, now);
  EXPECT_EQ(state.settings.update_announced, 6u);
  EXPECT_EQ(take_calls(), (Calls{"save settings", "save settings",
                                 "balloon A Quillimar update is ready | Click here to install it."}));
  EXPECT_EQ(state.notify_click, NotifyClick::install_update);
  EXPECT_EQ(state.update.ready, build(6));
  EXPECT_EQ(state.update.status.text(), "A new version is ready to install.");

  check(false);
  news(desktop::update::CheckFinished{build(6)});
  EXPECT_EQ(take_calls(), Calls{"save settings"});
}

TEST_F(UpdateNews, OutcomesOfACheck) {
  struct Case {
    const char* name;
    bool asked;
    desktop::update::UpdateNews outcome;
    std::string log;
    std::string status;
  };
  const Case cases[] = {
      {"asked, newest", true, desktop::update::CheckFinished{}, "Update: this is the newest build", "Quillimar is up to date."},
      {"automatic, newest", false, desktop::update::CheckFinished{}, "Update: this is the newest build", ""},
      {"asked, newer", true, desktop::update::CheckFinished{build(7)}, "Update: build 7 is available (this is build 5)",
       "A new version is ready to install."},
      {"asked, failed", true, desktop::update::CheckFailed{"example.com answered 404"},
       "Update check failed: example.com answered 404", "Couldn't check for updates."},
      {"automatic, failed", false, desktop::update::CheckFailed{"no network"}, "Update check failed: no network", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateState fresh;
    fresh.workers = workers;
    fresh.news = state.update.news;
    fresh.clock = state.update.clock;
    state.update = std::move(fresh);
    check(c.asked);
    news(c.outcome);
    EXPECT_EQ(logs, Calls{c.log});
    EXPECT_EQ(state.update.status.text(), c.status);
    EXPECT_FALSE(state.update.checking);
    for (const auto& balloon : toolkit.balloons) EXPECT_NE(testing::RecordingToolkit::utf8(balloon.title), "A Quillimar update is ready");
  }
}

TEST_F(UpdateNews, OneCheckAtATime) {
  check(true);
  check(true);
  EXPECT_EQ(workers->calls, Calls{"check"});
}

TEST_F(UpdateNews, InstallWaitsForTheSessionToEnd) {
  state.update.ready = build(6);
  status(snapshot(Phase::Connected));
  take_calls();
  handle(ui_event::MenuChosen{ids::close_or_install});
  EXPECT_EQ(take_calls(), (Calls{"balloon Quillimar\u2122 | Disconnect from the phone first, then install the update."}));
  EXPECT_TRUE(workers->calls.empty());
}

TEST_F(UpdateNews, DownloadWithProgressThenInstallAndQuit) {
  state.update.ready = build(6);
  handle(ui_event::MenuChosen{ids::close_or_install});
  EXPECT_EQ(state.update.status.text(), "Downloading the update\u2026 0%");
  handle(ui_event::MenuChosen{ids::close_or_install});  // one install at a time
  EXPECT_EQ(workers->calls, Calls{"download 6"});
  news(desktop::update::DownloadProgress{45});
  EXPECT_EQ(state.update.status.text(), "Downloading the update\u2026 45%");
  take_calls();
  news(desktop::update::Downloaded{"/data/update/Quillimar-build6.exe"});
  EXPECT_EQ(workers->calls.back(), "install /data/update/Quillimar-build6.exe");
  EXPECT_TRUE(state.quitting);
  EXPECT_EQ(take_calls(), (Calls{"destroy main", "close progress", "timer 2 8000"}));
  ASSERT_EQ(commands().size(), 1u);
}

TEST_F(UpdateNews, EachFailureIsLoggedShownAndKeepsTheReadyUpdate) {
  const std::string download_page = "open https://" + std::string(build::web_host) + "/#get";
  struct Case {
    desktop::update::Failure failure;
    std::string log;
    std::string text;
    bool opens_download_page;
  };
  const Case cases[] = {
      {desktop::update::NetworkFailure{"downloading: reset"}, "Update failed: Network(\"downloading: reset\")",
       "The update couldn't be downloaded.", false},
      {desktop::update::Rejected::signature, "Update failed: Rejected(Signature)",
       "The downloaded update didn't pass its check, so it wasn't installed.", false},
      {desktop::update::FolderFailure{"renaming Q.exe: denied"}, "Update failed: Folder(\"renaming Q.exe: denied\")",
       "Quillimar can't update itself in its folder. Get the new version from the download page.", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.log);
    state.update.ready = build(6);
    handle(ui_event::MenuChosen{ids::close_or_install});
    take_calls();
    logs.clear();
    news(desktop::update::InstallFailed{c.failure});
    EXPECT_EQ(logs, Calls{c.log});
    EXPECT_EQ(state.update.status.text(), c.text);
    Calls expected{"balloon Quillimar\u2122 | " + c.text};
    if (c.opens_download_page) expected.insert(expected.begin(), download_page);
    EXPECT_EQ(take_calls(), expected);
    EXPECT_FALSE(state.update.installing);
    EXPECT_EQ(state.update.ready, build(6));
  }
}

TEST_F(UpdateNews, AFailedInstallKeepsTheProgramRunning) {
  state.update.ready = build(6);
  handle(ui_event::MenuChosen{ids::close_or_install});
  workers->install_result = desktop::update::FolderFailure{"copying the new version: disk full"};
  news(desktop::update::Downloaded{"/data/update/Quillimar-build6.exe"});
  EXPECT_FALSE(state.quitting);
  EXPECT_EQ(logs.back(), "Update failed: Folder(\"copying the new version: disk full\")");
  EXPECT_TRUE(commands().empty());
}

TEST_F(UpdateNews, TheUpdateBalloonInstalls) {
  state.update.ready = build(6);
  state.notify_click = NotifyClick::install_update;
  handle(ui_event::TrayIcon{tray_balloon_click, 0, 0});
  EXPECT_EQ(workers->calls, Calls{"download 6"});
}

TEST_F(UpdateNews, TheTrayMenuOffersTheReadyUpdate) {
  const auto menu_ids = [&] {
    std::vector<int> out;
    const AfterAction menu = handle(ui_event::TrayIcon{tray_context_menu, 0, 0});
    for (const auto& item : std::get<after::PopupMenu>(menu).items) out.push_back(item.id);
    return out;
  };
  const auto before = menu_ids();
  EXPECT_EQ(std::count(before.begin(), before.end(), ids::close_or_install), 0);
  news(desktop::update::CheckFinished{build(6)});
  const auto after = menu_ids();
  EXPECT_EQ(std::count(after.begin(), after.end(), ids::close_or_install), 1);
}

TEST_F(UpdateNews, StartAfterUpdating) {
  finish_update_start(state, toolkit);
  EXPECT_EQ(logs, Calls{"Started after updating to build 5"});
  EXPECT_EQ(workers->calls, Calls{"clean up"});
  EXPECT_EQ(take_calls(), Calls{"balloon Quillimar was updated |  "});
}

TEST_F(UpdateNews, TheSettingsScreenFollowsTheUpdateState) {
  handle(ui_event::MenuChosen{ids::menu_settings});
  handle(ui_event::Command{testing::RecordingToolkit::main, settings_ids::update_button});
  EXPECT_EQ(toolkit.screen[settings_ids::update_status].text, "Checking for updates\u2026");
  EXPECT_TRUE(toolkit.screen[settings_ids::update_status].shown);
  EXPECT_FALSE(toolkit.screen[settings_ids::update_button].enabled);
  news(desktop::update::CheckFinished{build(6)});
  EXPECT_EQ(toolkit.screen[settings_ids::update_status].text, "A new version is ready to install.");
  EXPECT_EQ(toolkit.screen[settings_ids::update_button].text, "Install the update");
  EXPECT_TRUE(toolkit.screen[settings_ids::update_button].enabled);
}

}  // namespace
}  // namespace quillimar::desktop
