// The QR code and Scan screens over a recording toolkit and a connect system that only
// records what it was asked to start.
#include <gtest/gtest.h>

#include "core/qr/code_link.h"
#include "core/qrcode/qrcode.h"
#include "core/scan/reader.h"
#include "desktop/screens/connect_actions.h"
#include "desktop/ids.h"
#include "support/code_pictures.h"
#include "desktop/ui/ui_fixture.h"

namespace quillimar::testing {
namespace {

namespace id = desktop::connect_ids;
using engine::Phase;

class RecordingConnectSystem final : public desktop::ConnectSystem {
 public:
  std::vector<desktop::camera::CameraStart> cameras;
  std::vector<std::filesystem::path> pictures;
  int checks = 0;
  int changes = 0;

  void start_camera(desktop::camera::CameraStart start) override { cameras.push_back(std::move(start)); }
  void read_picture(std::filesystem::path path, std::shared_ptr<desktop::camera::NewsQueue>) override {
    pictures.push_back(std::move(path));
  }
  void check_firewall(std::shared_ptr<desktop::firewall::NewsQueue>) override { ++checks; }
  void allow_through_firewall(std::shared_ptr<desktop::firewall::NewsQueue>) override { ++changes; }
};

std::string code_link(std::optional<std::string> name = "Pixel") {
  qr::CodeInfo info;
  info.network_name = "DIRECT-ab-Phone";
  info.passphrase = "secretpass";
  info.code_secret = "00112233445566778899aabbccddeeff";
  info.port = 8080;
  info.name = std::move(name);
  return qr::build_code_link(info);
}

class ConnectScreens : public UiFixture {
 protected:
  ConnectScreens() {
    state.connect.system = system;
  }

  std::vector<std::string> used_codes() {
    std::vector<std::string> out;
    for (auto& c : commands())
      if (auto* use = std::get_if<engine::command::UseCode>(&c)) out.push_back(use->text);
    return out;
  }
  template <class Command>
  int count(const std::vector<engine::EngineCommand>& list) {
    int n = 0;
    for (const auto& c : list) n += std::holds_alternative<Command>(c) ? 1 : 0;
    return n;
  }

  void camera_says(desktop::camera::CameraNews news) {
    state.connect.camera_news->push(std::move(news));
    handle(desktop::ui_event::CameraNews{});
  }
  void camera_reads(std::string text) { camera_says({desktop::camera::NewsKind::code_text, std::move(text), 0, {}}); }
  void type(std::string text, std::optional<std::size_t> caret = std::nullopt) {
    toolkit.screen.at(id::code_box).text = text;
    toolkit.caret = caret.value_or(text.size());
    handle(desktop::ui_event::CodeEdited{});
  }
  void command(int command_id) { handle(desktop::ui_event::Command{RecordingToolkit::main, command_id}); }
  void firewall_says(desktop::firewall::FirewallNews news) {
    state.connect.firewall_news->push(std::move(news));
    handle(desktop::ui_event::FirewallNews{});
  }

  std::shared_ptr<RecordingConnectSystem> system = std::make_shared<RecordingConnectSystem>();
};

// --- Scan screen ---

struct ScannedCase {
  const char* name;
  std::vector<std::string> camera_texts;
  std::vector<std::string> used;  // what reaches the engine, in order
  bool not_ours_shown;
};

class ScanTable : public ConnectScreens, public ::testing::WithParamInterface<ScannedCase> {};

TEST_P(ScanTable, CameraTextsGiveOneUseCodeOrTheRightMessage) {
  handle(desktop::ui_event::Command{RecordingToolkit::main, desktop::ids::scan});
  (void)commands();
  for (const auto& t : GetParam().camera_texts) camera_reads(t);
  EXPECT_EQ(used_codes(), GetParam().used);
  EXPECT_EQ(toolkit.shown(id::problem), GetParam().not_ours_shown);
  if (GetParam().not_ours_shown) {
    EXPECT_EQ(toolkit.text_of(id::problem), "That isn't a Quillimar code.");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ScanTable,
    ::testing::Values(ScannedCase{"link", {code_link()}, {code_link()}, false},
                      ScannedCase{"typed_lower_case_with_dash", {"7kx3-9mqa"}, {"7KX39MQA"}, false},
                      ScannedCase{"seven_characters", {"7KX39MQ"}, {}, true},
                      ScannedCase{"broken_link", {code_link().substr(0, 40)}, {}, true},
                      ScannedCase{"not_ours", {"https://example.org/x"}, {}, true},
                      ScannedCase{"same_link_twice", {code_link(), code_link()}, {code_link()}, false}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(ConnectScreens, ScanScreenOpensWithTheCameraAndCancelsAShownCode) {
  status(snapshot(Phase::ShowingCode));
  command(desktop::ids::scan);
  EXPECT_EQ(count<engine::command::CancelConnecting>(commands()), 1);
  EXPECT_EQ(toolkit.screen_kind, desktop::ScreenKind::scan);
  EXPECT_EQ(toolkit.screen_title, "Scan a QR code");
  ASSERT_EQ(system->cameras.size(), 1u);
  EXPECT_EQ(toolkit.picture_text, "Starting the camera…");
}

TEST_F(ConnectScreens, ALinkUsedGreysTheInputsStopsTheCameraAndNamesThePhone) {
  command(desktop::ids::scan);
  const auto stop = system->cameras.at(0).stop;
  camera_reads(code_link("Ana's Pixel"));
  EXPECT_TRUE(stop->load());
  EXPECT_EQ(toolkit.picture_text, "Joining Ana's Pixel's Wi-Fi network…");
  for (int control : {id::open_picture, id::type_code, id::code_box, id::switch_camera})
    EXPECT_FALSE(toolkit.screen.at(control).enabled) << control;
  camera_reads(code_link());  // a text still queued from the stopped camera
  EXPECT_EQ(used_codes().size(), 1u);
}

TEST_F(ConnectScreens, NotOursIsNotShownAgainWithinFiveSeconds) {
  command(desktop::ids::scan);
  camera_reads("hello");
  toolkit.screen.at(id::problem).shown = false;
  clock.advance(std::chrono::seconds(4));
  camera_reads("hello again");
  EXPECT_FALSE(toolkit.shown(id::problem));
  clock.advance(std::chrono::seconds(2));
  camera_reads("and again");
  EXPECT_TRUE(toolkit.shown(id::problem));
}

TEST_F(ConnectScreens, TypedCodeBoxFormatsAndSendsOnceUntilEdited) {
  command(desktop::ids::scan);
  command(id::type_code);
  EXPECT_TRUE(toolkit.shown(id::code_box));
  EXPECT_FALSE(toolkit.shown(id::type_code));
  type("acde");
  EXPECT_EQ(toolkit.text_of(id::code_box), "ACDE");
  EXPECT_EQ(toolkit.caret, 4u);
  type("ACDE3479");
  EXPECT_EQ(toolkit.text_of(id::code_box), "ACDE-3479");
  EXPECT_EQ(toolkit.caret, 9u);
  EXPECT_EQ(used_codes(), std::vector<std::string>{"ACDE3479"});
  type("ACDE-3479");  // the box's own change notice for the reformatted text
  EXPECT_TRUE(used_codes().empty());
  engine_says(engine::event::Problem{"The phone's network wasn't found."});
  type("ACDE-347");
  type("ACDE-3479");
  EXPECT_EQ(used_codes(), std::vector<std::string>{"ACDE3479"});
}

TEST_F(ConnectScreens, EnterInTheBoxTriesAKeptCodeAgain) {
  command(desktop::ids::scan);
  command(id::type_code);
  command(id::enter);  // an empty box: nothing to try
  type("ACDE-34");
  command(id::enter);  // half a code: nothing either
  EXPECT_TRUE(used_codes().empty());
  type("ACDE-3479");
  EXPECT_EQ(used_codes(), std::vector<std::string>{"ACDE3479"});
  command(id::enter);  // still joining: the code is not sent twice
  EXPECT_TRUE(used_codes().empty());
  engine_says(engine::event::Problem{"The phone's network wasn't found."});
  command(id::enter);
  EXPECT_EQ(used_codes(), std::vector<std::string>{"ACDE3479"});
  EXPECT_FALSE(toolkit.screen.at(id::code_box).enabled);
}

TEST_F(ConnectScreens, CaretStaysAfterTheSameCodeCharactersAndSkipsTheHyphen) {
  command(desktop::ids::scan);
  command(id::type_code);
  type("ACDB", 4);  // a character outside the code's alphabet, before the caret
  EXPECT_EQ(toolkit.text_of(id::code_box), "ACD");
  EXPECT_EQ(toolkit.caret, 3u);
  type("ACDEF", 4);  // typed the fourth in front of an existing fifth
  EXPECT_EQ(toolkit.text_of(id::code_box), "ACDE-F");
  EXPECT_EQ(toolkit.caret, 5u);
}

TEST_F(ConnectScreens, APastedLinkIsUsedAtOnceTrimmed) {
  command(desktop::ids::scan);
  command(id::type_code);
  type("  " + code_link() + "\n");
  EXPECT_EQ(used_codes(), std::vector<std::string>{code_link()});
}

TEST_F(ConnectScreens, ProblemWhileJoiningRestartsTheCameraAndFreesTheInputs) {
  command(desktop::ids::scan);
  camera_reads(code_link());
  auto joining = snapshot(Phase::Joining);
  joining.status_line = "Joining Pixel's Wi-Fi network…";
  status(joining);
  // The engine's own line, not the tray's shorter one.
  EXPECT_EQ(toolkit.text_of(id::status), "Joining Pixel's Wi-Fi network…");
  engine_says(engine::event::Problem{"The phone's network wasn't found."});
  EXPECT_EQ(toolkit.text_of(id::problem), "The phone's network wasn't found.");
  EXPECT_FALSE(toolkit.shown(id::status));
  EXPECT_TRUE(toolkit.screen.at(id::open_picture).enabled);
  EXPECT_EQ(system->cameras.size(), 2u);
  camera_reads(code_link());
  EXPECT_EQ(used_codes().size(), 2u);
}

struct CameraEndCase {
  const char* name;
  desktop::camera::CameraEnding ending;
  std::string says;
  bool settings_button;
  desktop::Edition edition = desktop::Edition::windows;
};

class CameraEnds : public ConnectScreens, public ::testing::WithParamInterface<CameraEndCase> {};

TEST_P(CameraEnds, EachOutcomeHasItsSentenceAndButtons) {
  state.edition = GetParam().edition;
  command(desktop::ids::scan);
  camera_says({desktop::camera::NewsKind::camera_ended, std::nullopt, 0, GetParam().ending});
  EXPECT_EQ(toolkit.picture_text, GetParam().says);
  EXPECT_EQ(toolkit.shown(id::camera_settings), GetParam().settings_button);
  EXPECT_TRUE(toolkit.shown(id::retry_camera));
  EXPECT_EQ(logs.back(), "Camera: " + GetParam().says);
  command(id::retry_camera);
  EXPECT_EQ(system->cameras.size(), 2u);
  EXPECT_FALSE(toolkit.shown(id::retry_camera));
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, CameraEnds,
    ::testing::Values(
        CameraEndCase{"none", {desktop::camera::Outcome::no_camera, {}}, "No camera found.", false},
        CameraEndCase{"blocked",
                      {desktop::camera::Outcome::blocked, {}},
                      "Windows is blocking the camera. Allow camera access in the privacy settings.",
                      true},
        CameraEndCase{"blocked_on_linux",
                      {desktop::camera::Outcome::blocked, {}},
                      "Quillimar isn't allowed to use the camera.",
                      false,
                      desktop::Edition::linux_desktop},
        CameraEndCase{"in_use", {desktop::camera::Outcome::in_use, {}}, "Another program is using the camera.", false},
        CameraEndCase{"failed", {desktop::camera::Outcome::failed, "broken (0x80004005)"},
                      "The camera didn't start: broken (0x80004005)", false}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(ConnectScreens, SwitchCameraShowsWithTwoCamerasAndCountsUp) {
  command(desktop::ids::scan);
  camera_says({desktop::camera::NewsKind::camera_count, std::nullopt, 1, {}});
  EXPECT_FALSE(toolkit.shown(id::switch_camera));
  camera_says({desktop::camera::NewsKind::camera_count, std::nullopt, 2, {}});
  EXPECT_TRUE(toolkit.shown(id::switch_camera));
  command(id::switch_camera);
  ASSERT_EQ(system->cameras.size(), 2u);
  EXPECT_TRUE(system->cameras[0].stop->load());
  EXPECT_EQ(system->cameras[1].camera_index, 1u);
}

TEST_F(ConnectScreens, FramesGoToThePictureSmoothly) {
  command(desktop::ids::scan);
  scan::Frame frame{2, 1, std::vector<std::uint8_t>(8, 9)};
  system->cameras.at(0).preview->put(frame);
  camera_says({desktop::camera::NewsKind::frame_ready, std::nullopt, 0, {}});
  ASSERT_TRUE(toolkit.picture);
  EXPECT_EQ(toolkit.picture->bgra, frame.bgra);
  EXPECT_FALSE(toolkit.picture_crisp);
}

TEST_F(ConnectScreens, APictureIsReadAndItsAnswerShown) {
  command(desktop::ids::scan);
  const auto action =
      std::get<desktop::after::PickFiles>(handle(desktop::ui_event::Command{RecordingToolkit::main, id::open_picture}));
  EXPECT_EQ(action.kind, desktop::PickKind::picture);
  handle(desktop::ui_event::Picked{desktop::PickKind::picture, {"/pictures/code.png"}});
  EXPECT_EQ(system->pictures, std::vector<std::filesystem::path>{"/pictures/code.png"});
  EXPECT_EQ(toolkit.text_of(id::status), "Reading the picture…");
  camera_says({desktop::camera::NewsKind::picture_read, std::nullopt, 0, {}});
  EXPECT_FALSE(toolkit.shown(id::status));
  EXPECT_EQ(toolkit.text_of(id::problem), "There's no Quillimar code in that picture.");
  EXPECT_FALSE(system->cameras.at(0).stop->load());  // the camera goes on
  camera_says({desktop::camera::NewsKind::picture_read, code_link(), 0, {}});
  EXPECT_EQ(used_codes(), std::vector<std::string>{code_link()});
}

TEST_F(ConnectScreens, ClosingTheScanScreenWhileJoiningCancelsAndStopsTheCamera) {
  open_home(state, toolkit, true);
  command(desktop::ids::scan);
  const auto stop = system->cameras.at(0).stop;
  status(snapshot(Phase::Joining));
  (void)commands();
  command(id::close);
  EXPECT_EQ(count<engine::command::CancelConnecting>(commands()), 1);
  EXPECT_TRUE(stop->load());
  EXPECT_FALSE(toolkit.home.empty());  // back to Home in the window that was there
}

TEST_F(ConnectScreens, ACodeLinkArgumentOpensTheScanScreenAndUsesIt) {
  const std::string link = "quillimar://qr?" + code_link().substr(code_link().find('#') + 1);
  handle(desktop::ui_event::Arguments{{link}});
  EXPECT_EQ(toolkit.screen_kind, desktop::ScreenKind::scan);
  EXPECT_EQ(used_codes(), std::vector<std::string>{link});
}

// --- QR code screen ---

TEST_F(ConnectScreens, QrScreenFromShowingCodeToConnected) {
  command(desktop::ids::show_code);
  EXPECT_EQ(count<engine::command::ShowCode>(commands()), 1);
  EXPECT_EQ(toolkit.picture_text, "Setting up…");
  EXPECT_EQ(system->checks, 1);

  auto showing = snapshot(Phase::ShowingCode);
  showing.code_link = code_link();
  showing.typed_code = "ACDE-3479";
  showing.status_line = "Waiting for the phone to scan the code…";
  status(showing);
  ASSERT_TRUE(toolkit.picture);
  EXPECT_TRUE(toolkit.picture_crisp);
  const auto symbol = qrcode::encode(code_link());
  EXPECT_EQ(toolkit.picture->width, symbol->size() + 4);
  EXPECT_EQ(scan::read_code_from_frame(enlarged(*toolkit.picture, 4)), code_link());
  EXPECT_TRUE(toolkit.shown(id::show_typed_code));
  EXPECT_FALSE(toolkit.shown(id::typed_code));
  EXPECT_EQ(toolkit.text_of(id::status), "Waiting for the phone to scan the code…");

  command(id::show_typed_code);
  EXPECT_FALSE(toolkit.shown(id::show_typed_code));
  EXPECT_TRUE(toolkit.shown(id::code_hint));
  EXPECT_EQ(toolkit.text_of(id::typed_code), "ACDE-3479");

  toolkit.main_visible = true;
  status(snapshot(Phase::Connected));
  EXPECT_FALSE(toolkit.home.empty());
  EXPECT_FALSE(toolkit.screen_kind);
  EXPECT_EQ(state.connect.shown, desktop::ConnectScreen::none);
}

TEST_F(ConnectScreens, QrScreenProblemThenTryAgain) {
  command(desktop::ids::show_code);
  auto showing = snapshot(Phase::ShowingCode);
  showing.code_link = code_link();
  status(showing);
  (void)commands();
  EXPECT_TRUE(toolkit.shown(id::body));
  engine_says(engine::event::Problem{"Wi-Fi is off."});
  EXPECT_EQ(toolkit.text_of(id::problem), "Wi-Fi is off.");
  EXPECT_FALSE(toolkit.shown(id::body));  // it asks to scan a code that is not there
  EXPECT_TRUE(toolkit.shown(id::try_again));
  EXPECT_EQ(toolkit.text_of(id::close), "Close");
  EXPECT_EQ(toolkit.picture_text, "No code to show");
  EXPECT_TRUE(toolkit.balloons.empty());
  command(id::try_again);
  EXPECT_EQ(count<engine::command::ShowCode>(commands()), 1);
  EXPECT_FALSE(toolkit.shown(id::problem));
  EXPECT_TRUE(toolkit.shown(id::body));
  EXPECT_EQ(toolkit.text_of(id::close), "Cancel");
  status(showing);  // the same link again is drawn again
  EXPECT_TRUE(toolkit.picture);
}

// A Try again that fails at once still shows "setting up" for a moment, so the person sees
// that it tried; one that fails later says so at once.
TEST_F(ConnectScreens, QrScreenTryAgainIsSeenBeforeItsProblem) {
  command(desktop::ids::show_code);
  engine_says(engine::event::Problem{"Wi-Fi is off."});
  ASSERT_TRUE(toolkit.shown(id::problem));  // the first attempt's problem shows at once
  command(id::try_again);
  clock.advance(std::chrono::milliseconds(30));
  toolkit.calls.clear();
  engine_says(engine::event::Problem{"Wi-Fi is still off."});
  EXPECT_FALSE(toolkit.shown(id::problem));
  EXPECT_EQ(toolkit.picture_text, "Setting up\u2026");
  EXPECT_EQ(toolkit.calls, std::vector<std::string>{"timer 5 970"});

  clock.advance(std::chrono::milliseconds(970));
  handle(desktop::ui_event::Timer{static_cast<int>(desktop::TimerId::held_qr_problem)});
  EXPECT_EQ(toolkit.text_of(id::problem), "Wi-Fi is still off.");
  EXPECT_EQ(toolkit.picture_text, "No code to show");
  EXPECT_FALSE(toolkit.shown(id::body));

  command(id::try_again);
  clock.advance(std::chrono::seconds(3));
  engine_says(engine::event::Problem{"The network couldn't start."});
  EXPECT_EQ(toolkit.text_of(id::problem), "The network couldn't start.");

  // Closed before the moment is over: the timer finds nothing to show.
  command(id::try_again);
  engine_says(engine::event::Problem{"Wi-Fi is off."});
  command(id::close);
  handle(desktop::ui_event::Timer{static_cast<int>(desktop::TimerId::held_qr_problem)});
  EXPECT_FALSE(toolkit.screen_kind);
}

TEST_F(ConnectScreens, QrScreenOpenedWhileShowingDrawsAtOnceAndClosingCancels) {
  auto showing = snapshot(Phase::ShowingCode);
  showing.code_link = code_link();
  status(showing);
  command(desktop::ids::show_code);
  EXPECT_EQ(count<engine::command::ShowCode>(commands()), 0);
  EXPECT_TRUE(toolkit.picture);
  command(id::close);  // opened without a main window: the window goes
  EXPECT_EQ(count<engine::command::CancelConnecting>(commands()), 1);
  EXPECT_FALSE(toolkit.main_visible);
}

// --- Firewall line ---

using desktop::firewall::ChangeOutcome;
using desktop::firewall::FirewallState;
using desktop::firewall::StateKind;

const FirewallState blocked{StateKind::blocked, {"public"}, {}};
const FirewallState open_state{StateKind::open, {}, {}};

TEST_F(ConnectScreens, BlockedShowsTheLineAndButtonAndChecksAgain) {
  command(desktop::ids::show_code);
  firewall_says({blocked, std::nullopt});
  EXPECT_EQ(toolkit.text_of(id::firewall_line), "Windows Firewall may keep your phone from reaching this PC.");
  EXPECT_TRUE(toolkit.shown(id::allow));
  EXPECT_TRUE(toolkit.screen.at(id::allow).enabled);
  EXPECT_EQ(toolkit.calls.back(), "timer 4 5000");
  EXPECT_EQ(logs.back(), "Windows Firewall: phones would be turned away on public networks");
  handle(desktop::ui_event::Timer{4});
  EXPECT_EQ(system->checks, 2);
}

TEST_F(ConnectScreens, AllowAsksOnceThenShowsDone) {
  command(desktop::ids::show_code);
  firewall_says({blocked, std::nullopt});
  command(id::allow);
  command(id::allow);
  EXPECT_EQ(system->changes, 1);
  EXPECT_FALSE(toolkit.screen.at(id::allow).enabled);
  firewall_says({open_state, desktop::firewall::ChangeResult{ChangeOutcome::done, {}}});
  EXPECT_FALSE(toolkit.shown(id::firewall_line));
  EXPECT_FALSE(toolkit.shown(id::allow));
  EXPECT_EQ(toolkit.text_of(id::label), "Windows Firewall now lets phones reach Quillimar.");
}

struct ChangeCase {
  const char* name;
  FirewallState after;
  desktop::firewall::ChangeResult change;
  std::string line;
  std::string log;
};

class FirewallChanges : public ConnectScreens, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(FirewallChanges, TheLineSaysWhyAndTheButtonWorksAgain) {
  command(desktop::ids::show_code);
  firewall_says({blocked, std::nullopt});
  command(id::allow);
  firewall_says({GetParam().after, GetParam().change});
  EXPECT_EQ(toolkit.text_of(id::firewall_line), GetParam().line);
  EXPECT_TRUE(toolkit.screen.at(id::allow).enabled);
  EXPECT_NE(std::find(logs.begin(), logs.end(), GetParam().log), logs.end());
  command(id::allow);
  EXPECT_EQ(system->changes, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, FirewallChanges,
    ::testing::Values(
        ChangeCase{"failed", blocked, {ChangeOutcome::failed, "error 2"}, "Couldn't change Windows Firewall: error 2",
                   "Windows Firewall: couldn't allow Quillimar: error 2"},
        ChangeCase{"declined", blocked, {ChangeOutcome::cancelled, {}},
                   "Windows Firewall may keep your phone from reaching this PC.",
                   "Windows Firewall: the administrator prompt was declined"},
        ChangeCase{"done_but_still_blocked", blocked, {ChangeOutcome::done, {}},
                   "Couldn't change Windows Firewall: phones would be turned away on public networks",
                   "Windows Firewall: asking to allow Quillimar (an administrator prompt)"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(ConnectScreens, OpenOrUndeterminedHidesTheLineAndNoCheckWhenPackaged) {
  command(desktop::ids::show_code);
  firewall_says({FirewallState{StateKind::undetermined, {}, "no service"}, std::nullopt});
  EXPECT_FALSE(toolkit.shown(id::firewall_line));
  EXPECT_FALSE(toolkit.shown(id::allow));
  EXPECT_EQ(logs.back(), "Windows Firewall: couldn't tell (no service)");
  EXPECT_NE(toolkit.calls.back(), "timer 4 5000");
  state.packaged = true;
  handle(desktop::ui_event::Timer{4});
  EXPECT_EQ(system->checks, 1);
}

}  // namespace
}  // namespace quillimar::testing
