// What differs between the Windows and the Linux edition, side by side: the words of their
// screens, the Settings screen's update area, and what closing the window while connected does.
#include <gtest/gtest.h>

#include "core/qr/code_link.h"
#include "desktop/ids.h"
#include "desktop/screens/connect_screens.h"
#include "desktop/screens/settings_screen.h"
#include "desktop/ui/ui_fixture.h"

namespace quillimar::desktop {
namespace {

namespace sid = settings_ids;
using engine::Phase;

class Editions : public testing::UiFixture {
 protected:
  void open_settings_screen() {
    open_home(state, toolkit, true);
    handle(ui_event::Command{testing::RecordingToolkit::main, ids::settings_or_messages});
  }
};

struct SettingsCase {
  const char* name;
  Edition edition;
  bool packaged;
  std::string system_language_item;
  std::string version;
  bool update_controls;  // the auto-update switch and the check button
  std::string update_note;
  std::string startup;
};

class SettingsByEdition : public Editions, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(SettingsByEdition, LanguageVersionAndUpdates) {
  const SettingsCase& c = GetParam();
  state.edition = c.edition;
  state.packaged = c.packaged;
  state.preferred_languages = {"de-DE"};
  open_settings_screen();
  EXPECT_EQ(toolkit.screen.at(sid::language).items.front(), c.system_language_item);
  EXPECT_EQ(toolkit.text_of(sid::version), c.version);
  EXPECT_EQ(toolkit.shown(sid::auto_update), c.update_controls);
  EXPECT_EQ(toolkit.shown(sid::update_button), c.update_controls);
  EXPECT_EQ(toolkit.shown(sid::update_status), !c.update_note.empty());
  if (!c.update_note.empty()) EXPECT_EQ(toolkit.text_of(sid::update_status), c.update_note);
  EXPECT_EQ(toolkit.text_of(sid::start_at_login), c.startup);
}

INSTANTIATE_TEST_SUITE_P(
    Editions, SettingsByEdition,
    ::testing::Values(
        SettingsCase{"windows", Edition::windows, false, "Windows' language (Deutsch)", "Version 1.0 (5)", true, "",
                     "Start Quillimar when I sign in to Windows"},
        SettingsCase{"store", Edition::windows, true, "Windows' language (Deutsch)", "Version 1.0 (5)", false, "",
                     "Start Quillimar when I sign in to Windows"},
        SettingsCase{"linux", Edition::linux_desktop, false, "System language (Deutsch)", "Version 1.0", false,
                     "Updates come through your system's software manager.", "Start Quillimar when I sign in"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(Editions, LinuxChecksForNoUpdateAndOffersNoInstall) {
  state.edition = Edition::linux_desktop;
  state.settings.auto_update = true;
  state.update.ready = update::Manifest{};
  handle(ui_event::Timer{static_cast<int>(TimerId::update_check)});
  EXPECT_TRUE(workers->calls.empty());
  const auto menu = std::get<after::PopupMenu>(handle(ui_event::TrayIcon{tray_context_menu, 0, 0}));
  for (const auto& item : menu.items) EXPECT_NE(item.id, ids::close_or_install) << item.text;
}

struct QrNoteCase {
  const char* name;
  Edition edition;
  std::string note;
};

class QrNoteByEdition : public Editions, public ::testing::WithParamInterface<QrNoteCase> {};

TEST_P(QrNoteByEdition, SaysWhoseNetworkThePhoneJoins) {
  state.edition = GetParam().edition;
  handle(ui_event::MenuChosen{ids::show_code});
  EXPECT_EQ(toolkit.text_of(connect_ids::note_qr), GetParam().note);
}

INSTANTIATE_TEST_SUITE_P(
    Editions, QrNoteByEdition,
    ::testing::Values(
        QrNoteCase{"windows", Edition::windows,
                   "Your phone joins this PC's Wi-Fi network for a while, so its internet connection may pause."},
        QrNoteCase{"linux", Edition::linux_desktop,
                   "Your phone joins this computer's Wi-Fi network for a while, so its internet connection may "
                   "pause."}),
    [](const auto& test) { return std::string(test.param.name); });

// The Linux edition changes no firewall rule and may have no Wi-Fi service: the QR code screen
// says so, with the port of the code it shows.
struct NetworkNotesCase {
  const char* name;
  NetworkFacts facts;
  std::string firewall_line;  // empty: hidden
  std::string label;          // empty: hidden
};

class NetworkNotes : public Editions, public ::testing::WithParamInterface<NetworkNotesCase> {};

TEST_P(NetworkNotes, SayWhatMayKeepThePhoneOut) {
  const NetworkNotesCase& c = GetParam();
  state.edition = Edition::linux_desktop;
  state.network = c.facts;
  handle(ui_event::MenuChosen{ids::show_code});
  auto showing = testing::snapshot(Phase::ShowingCode);
  qr::CodeInfo code{"DIRECT-ab-Quillimar", "0123456789abcdef", "00112233445566778899aabbccddeeff"};
  code.port = 38575;
  code.made_by_pc = true;
  showing.code_link = qr::build_code_link(code);
  status(showing);
  EXPECT_EQ(toolkit.shown(connect_ids::firewall_line), !c.firewall_line.empty());
  if (!c.firewall_line.empty()) EXPECT_EQ(toolkit.text_of(connect_ids::firewall_line), c.firewall_line);
  EXPECT_FALSE(toolkit.shown(connect_ids::allow));
  EXPECT_EQ(toolkit.shown(connect_ids::label), !c.label.empty());
  if (!c.label.empty()) EXPECT_EQ(toolkit.text_of(connect_ids::label), c.label);
  EXPECT_EQ(toolkit.shown(connect_ids::note_qr), c.facts.wifi_service);
}

const std::string ufw_line =
    "The firewall (ufw) is on and may keep your phone from reaching this computer. Allow TCP port 38575 in the "
    "firewall so that your phone can connect.";
const std::string no_service = "NetworkManager isn't running, so Quillimar can't use Wi-Fi.";

INSTANTIATE_TEST_SUITE_P(
    Editions, NetworkNotes,
    ::testing::Values(NetworkNotesCase{"nothing_in_the_way", {true, false}, "", ""},
                      NetworkNotesCase{"ufw_on", {true, true}, ufw_line, ""},
                      NetworkNotesCase{"no_networkmanager", {false, false}, "", no_service},
                      NetworkNotesCase{"both", {false, true}, ufw_line, no_service}),
    [](const auto& test) { return std::string(test.param.name); });

struct ClosingCase {
  const char* name;
  Edition edition;
  Phase phase;
  bool still_running_said;
};

class ClosingByEdition : public Editions, public ::testing::WithParamInterface<ClosingCase> {};

TEST_P(ClosingByEdition, TheLinuxWindowSaysTheProgramStillRunsWhileConnected) {
  state.edition = GetParam().edition;
  status(testing::snapshot(GetParam().phase));
  open_home(state, toolkit, true);
  handle(ui_event::CloseWindow{testing::RecordingToolkit::main});
  EXPECT_FALSE(toolkit.main_visible);
  if (!GetParam().still_running_said) {
    EXPECT_TRUE(toolkit.balloons.empty());
    return;
  }
  ASSERT_EQ(toolkit.balloons.size(), 1u);
  EXPECT_EQ(toolkit.balloons[0],
            (Balloon{u"Quillimar is still running", u"You're still connected to Pixel. Quit from the tray menu."}));
}

INSTANTIATE_TEST_SUITE_P(
    Editions, ClosingByEdition,
    ::testing::Values(ClosingCase{"windows_connected", Edition::windows, Phase::Connected, false},
                      ClosingCase{"linux_connected", Edition::linux_desktop, Phase::Connected, true},
                      ClosingCase{"linux_reconnecting", Edition::linux_desktop, Phase::Reconnecting, true},
                      ClosingCase{"linux_idle", Edition::linux_desktop, Phase::Idle, false}),
    [](const auto& test) { return std::string(test.param.name); });

struct HomeHintCase {
  const char* name;
  Edition edition;
  Phase phase;
  std::optional<std::string> hint;  // the line under the status; none: hidden
};

class HomeHintByEdition : public Editions, public ::testing::WithParamInterface<HomeHintCase> {};

TEST_P(HomeHintByEdition, TheLinuxHomeSaysDroppedFilesAreSent) {
  const auto controls = home_view(testing::snapshot(GetParam().phase), "English", GetParam().edition);
  const auto how = std::find_if(controls.begin(), controls.end(), [](const auto& c) { return c.id == ids::how_text; });
  ASSERT_NE(how, controls.end());
  EXPECT_EQ(how->shown, GetParam().hint.has_value());
  if (GetParam().hint) EXPECT_EQ(how->text, *GetParam().hint);
}

const std::string how_to_connect =
    "To connect, show a QR code for your phone to scan, or scan the code your phone shows.";

INSTANTIATE_TEST_SUITE_P(
    Editions, HomeHintByEdition,
    ::testing::Values(HomeHintCase{"windows_idle", Edition::windows, Phase::Idle, how_to_connect},
                      HomeHintCase{"windows_connected", Edition::windows, Phase::Connected, std::nullopt},
                      HomeHintCase{"linux_idle", Edition::linux_desktop, Phase::Idle, how_to_connect},
                      HomeHintCase{"linux_connected", Edition::linux_desktop, Phase::Connected,
                                   "Drop files here to send them."},
                      HomeHintCase{"linux_showing_code", Edition::linux_desktop, Phase::ShowingCode, std::nullopt}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace quillimar::desktop
