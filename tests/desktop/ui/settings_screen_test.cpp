// The Settings screen: what it shows, that nothing is applied before Save, and that Save sends
// exactly the commands for what changed.
#include <gtest/gtest.h>

#include "app/log/log_file.h"
#include "quillimar/build_settings.h"
#include "desktop/ids.h"
#include "desktop/screens/settings_screen.h"
#include "desktop/ui/ui_fixture.h"
#include "desktop/ui_actions.h"

namespace quillimar::desktop {
namespace {

namespace sid = settings_ids;
using engine::Phase;
using Calls = std::vector<std::string>;

class FakeStartAtLogin final : public StartAtLogin {
 public:
  bool on = false;
  bool refuses = false;  // the program is off in the system's own list
  std::optional<std::string> fails;  // the system's error
  bool is_on() override { return on; }
  std::optional<std::string> set(bool wanted) override {
    if (refuses) return std::string(i18n::text_for("win_startup_refused"));
    if (fails) return fails;
    on = wanted;
    return std::nullopt;
  }
};

int language_row(std::string_view tag) {
  const auto table = i18n::languages();
  for (std::size_t i = 0; i < table.size(); ++i)
    if (table[i].tag == tag) return static_cast<int>(i) + 1;
  return 0;
}

class SettingsScreen : public testing::UiFixture {
 protected:
  SettingsScreen() {
    state.settings.name = "Desk";
    state.start_at_login = login;
  }
  // Opens the screen from Home (reused main window) and fills the form as saved.
  void open() {
    open_home(state, toolkit, true);
    handle(ui_event::Command{testing::RecordingToolkit::main, ids::settings_or_messages});
    toolkit.form = {state.settings.name, login->on, state.settings.open_folder_on_receive, state.settings.fast,
                    state.settings.auto_update, toolkit.screen[sid::language].selected};
    toolkit.calls.clear();
  }
  // The commands sent since the last look, as words.
  Calls sent() {
    Calls out;
    for (const auto& command : commands()) {
      using namespace engine::command;
      if (const auto* c = std::get_if<SetName>(&command)) out.push_back("SetName " + c->name);
      else if (const auto* f = std::get_if<SetFast>(&command)) out.push_back(f->on ? "SetFast on" : "SetFast off");
      else if (const auto* d = std::get_if<SetDownloadFolder>(&command)) out.push_back("SetDownloadFolder " + d->folder.string());
      else out.push_back("another command");
    }
    return out;
  }
  AfterAction press(int id) { return handle(ui_event::Command{testing::RecordingToolkit::main, id}); }
  std::shared_ptr<FakeStartAtLogin> login = std::make_shared<FakeStartAtLogin>();
};

TEST_F(SettingsScreen, ShowsTheSavedSettings) {
  state.preferred_languages = {"de-DE", "en-US"};
  state.settings.language = "fr";
  state.settings.fast = false;
  login->on = true;
  open();
  const auto& list = toolkit.screen[sid::language];
  ASSERT_EQ(list.items.size(), i18n::languages().size() + 1);
  EXPECT_EQ(list.items[0], "Windows' language (Deutsch)");
  EXPECT_EQ(list.selected, language_row("fr"));
  EXPECT_EQ(toolkit.screen[sid::name].text, "Desk");
  EXPECT_EQ(toolkit.screen[sid::folder].text, "/downloads");
  EXPECT_TRUE(toolkit.screen[sid::start_at_login].checked);
  EXPECT_FALSE(toolkit.screen[sid::fast].checked);
  EXPECT_EQ(toolkit.screen[sid::version].text, "Version 1.0 (5)");
  EXPECT_FALSE(toolkit.screen[sid::refused].shown);
  EXPECT_FALSE(toolkit.screen[sid::update_status].shown);
  EXPECT_EQ(toolkit.screen[sid::update_button].text, "Check for updates");
}

TEST_F(SettingsScreen, LanguageSelection) {
  const std::pair<std::optional<std::string>, int> cases[] = {
      {std::nullopt, 0}, {"fa", language_row("fa")}, {"xx", 0}};
  for (const auto& [language, row] : cases) {
    state.settings.language = language;
    EXPECT_EQ(settings_controls(state, "/d").front().selected, row) << language.value_or("none");
  }
  EXPECT_EQ(system_language_tag(std::vector<std::string>{"tlh", "pt-BR"}), "pt");
  EXPECT_EQ(system_language_tag({}), "en");
}

TEST_F(SettingsScreen, TheStoreCopyAndAMissingStartSwitchHideTheirControls) {
  state.packaged = true;
  state.start_at_login = nullptr;
  std::map<int, bool> shown;
  for (const auto& c : settings_controls(state, "/d")) shown[c.id] = c.shown;
  for (int id : {sid::auto_update, sid::update_status, sid::update_button, sid::start_at_login})
    EXPECT_FALSE(shown[id]) << id;
}

TEST_F(SettingsScreen, SaveSendsExactlyTheCommandsForWhatChanged) {
  struct Case {
    const char* name;
    std::function<void(SettingsForm&)> edit;
    Calls sent;
    std::string saved_name;
  };
  const std::string fifty(50, 'n');
  const Case cases[] = {
      {"nothing", [](SettingsForm&) {}, {}, "Desk"},
      {"name trimmed", [](SettingsForm& f) { f.name = "  Laptop \t"; }, {"SetName Laptop"}, "Laptop"},
      {"empty name keeps the old one", [](SettingsForm& f) { f.name = "   "; }, {}, "Desk"},
      {"long name cut", [&](SettingsForm& f) { f.name = fifty; }, {"SetName " + fifty.substr(0, 40)}, fifty.substr(0, 40)},
      {"fast off", [](SettingsForm& f) { f.fast = false; }, {"SetFast off"}, "Desk"},
      {"open folder, no command", [](SettingsForm& f) { f.open_folder = true; }, {}, "Desk"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    state.settings.name = "Desk";
    state.settings.fast = true;
    state.settings.open_folder_on_receive = false;
    open();
    c.edit(toolkit.form);
    press(sid::save);
    EXPECT_EQ(sent(), c.sent);
    EXPECT_EQ(state.settings.name, c.saved_name);
    EXPECT_EQ(state.settings.fast, toolkit.form.fast);
    EXPECT_EQ(state.settings.open_folder_on_receive, toolkit.form.open_folder);
    EXPECT_EQ(toolkit.calls, (Calls{"save settings", "show home"}));  // back to Home
  }
}

TEST_F(SettingsScreen, APickedFolderIsAppliedOnlyBySave) {
  open();
  const auto picker = std::get<after::PickFiles>(press(sid::change_folder));
  EXPECT_EQ(picker.kind, PickKind::download_folder);
  EXPECT_EQ(picker.start_folder, std::filesystem::path("/downloads"));
  handle(ui_event::Picked{PickKind::download_folder, {"/elsewhere"}});
  EXPECT_EQ(toolkit.screen[sid::folder].text, "/elsewhere");
  press(sid::cancel);
  EXPECT_EQ(state.settings.download_dir, "/downloads");
  EXPECT_TRUE(commands().empty());

  open();
  handle(ui_event::Picked{PickKind::download_folder, {"/elsewhere"}});
  press(sid::save);
  EXPECT_EQ(state.settings.download_dir, "/elsewhere");
  EXPECT_EQ(sent(), Calls{"SetDownloadFolder /elsewhere"});
}

TEST_F(SettingsScreen, RefusedStartAtLoginPutsTheBoxBackAndStaysOpen) {
  login->refuses = true;
  open();
  toolkit.form.start_at_login = true;
  toolkit.form.language_item = language_row("de");
  press(sid::save);
  EXPECT_FALSE(toolkit.screen[sid::start_at_login].checked);
  EXPECT_TRUE(toolkit.screen[sid::refused].shown);
  EXPECT_EQ(toolkit.screen[sid::refused].text, "Quillimar is turned off in Windows' Startup apps. Turn it on there first.");
  EXPECT_EQ(toolkit.calls, (Calls{"save settings", "update screen, layout"}));
  EXPECT_FALSE(state.settings.language);  // the steps after it are skipped
  EXPECT_TRUE(state.settings_screen);

  login->refuses = false;
  toolkit.calls.clear();
  press(sid::save);
  EXPECT_TRUE(login->on);
}

TEST_F(SettingsScreen, AFailedStartAtLoginSaysTheSystemsReason) {
  login->on = true;
  login->fails = "Access is denied. (5)";
  open();
  toolkit.form.start_at_login = false;
  press(sid::save);
  EXPECT_TRUE(toolkit.screen[sid::start_at_login].checked);
  EXPECT_TRUE(toolkit.screen[sid::refused].shown);
  EXPECT_EQ(toolkit.screen[sid::refused].text, "Access is denied. (5)");
  EXPECT_TRUE(state.settings_screen);
}

TEST_F(SettingsScreen, ANewLanguageRebuildsTheWindowsInIt) {
  status(engine::StatusSnapshot{});
  open();
  toolkit.form.language_item = language_row("fa");
  press(sid::save);
  EXPECT_EQ(state.settings.language, "fa");
  EXPECT_EQ(logs.back(), "Language set to fa");
  EXPECT_TRUE(i18n::current_layout().right_to_left);
  ASSERT_EQ(toolkit.calls.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(toolkit.calls.begin(), toolkit.calls.begin() + 4),
            (Calls{"save settings", "save settings", "destroy main", "close progress"}));
  EXPECT_TRUE(toolkit.calls[4].starts_with("tip "));
  EXPECT_NE(toolkit.calls[4], "tip Quillimar\u2122: Not connected");
  EXPECT_EQ(toolkit.calls[5], "show home, front");
}

// Texts kept from before the change (the update status, the tip, the tray menu) are said
// in the new language too.
TEST_F(SettingsScreen, AfterANewLanguageEveryKeptTextSpeaksIt) {
  status(engine::StatusSnapshot{});
  open();
  press(sid::update_button);
  state.update.news->push(desktop::update::CheckFailed{"no answer"});
  handle(ui_event::UpdateNews{});
  EXPECT_EQ(toolkit.screen[sid::update_status].text, "Couldn't check for updates.");
  toolkit.form.language_item = language_row("de");
  toolkit.calls.clear();
  press(sid::save);

  handle(ui_event::MenuChosen{ids::menu_settings});
  EXPECT_EQ(toolkit.screen[sid::update_status].text, i18n::text_for("win_update_check_failed"));
  EXPECT_NE(toolkit.screen[sid::update_status].text, "Couldn't check for updates.");
  const auto menu = std::get<after::PopupMenu>(handle(ui_event::TrayIcon{tray_context_menu, 0, 0}));
  const std::string tip =
      i18n::filled_text_for("win_tip", {{"status", std::string(i18n::text_for("win_status_idle"))}});
  EXPECT_EQ(menu.items.front().text, tip);
  const std::string settings_title(i18n::text_for("win_settings_window"));
  EXPECT_EQ(toolkit.calls, (Calls{"save settings", "save settings", "destroy main", "close progress", "tip " + tip,
                                  "show home, front", "show screen " + settings_title + ", front"}));
}

TEST_F(SettingsScreen, LinksAndClosing) {
  open();
  press(sid::privacy);
  press(sid::log_file);
  EXPECT_EQ(toolkit.calls, (Calls{"open https://" + std::string(build::web_host) + "/privacypolicy/",
                                  "explorer " + app::log_file_path().filename().string()}));

  // Opened from the tray with no main window: closing it closes the window.
  press(sid::cancel);
  close_main_window(state, toolkit);
  handle(ui_event::MenuChosen{ids::menu_settings});
  toolkit.calls.clear();
  press(sid::cancel);
  EXPECT_EQ(toolkit.calls, Calls{"destroy main"});
}

TEST_F(SettingsScreen, TheLanguageButtonDropsTheListDown) {
  open_home(state, toolkit, true);
  handle(ui_event::Command{testing::RecordingToolkit::main, ids::language_button});
  EXPECT_EQ(toolkit.calls.back(), "drop down languages");
}

}  // namespace
}  // namespace quillimar::desktop
