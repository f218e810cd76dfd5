// The event handler against a recording toolkit: progress window, balloons and their clicks,
// a second copy's arguments, quitting, the clipboard and the tray icon.
#include <gtest/gtest.h>

#include <algorithm>

#include "desktop/ids.h"
#include "desktop/ui/ui_fixture.h"

namespace quillimar::desktop {
namespace {

using engine::Phase;
using testing::RecordingToolkit;
using testing::snapshot;
using testing::transfer;
using Calls = std::vector<std::string>;

class Handler : public testing::UiFixture {
 protected:
  engine::StatusSnapshot with_transfer(std::uint64_t done, std::uint64_t total) {
    auto s = snapshot(Phase::Connected);
    s.transfer = transfer(done, total);
    return s;
  }
  Calls take_calls() { return std::exchange(toolkit.calls, {}); }
};

TEST_F(Handler, ProgressWindowOpensShowsDoneThenClosesOnItsTimer) {
  status(with_transfer(250, 1000));
  EXPECT_EQ(take_calls(), (Calls{"tip Quillimar\u2122: Sending to Pixel, 25%", "open progress"}));
  EXPECT_EQ(toolkit.progress_view,
            (ProgressView{"Sending to Pixel", "File 1 of 2: a.jpg", 250, "250 bytes of 1 KB", true}));

  status(with_transfer(500, 1000));
  EXPECT_EQ(take_calls(), (Calls{"tip Quillimar\u2122: Sending to Pixel, 50%", "update progress"}));

  status(snapshot(Phase::Connected));
  EXPECT_EQ(take_calls(), (Calls{"tip Quillimar\u2122: Connected to Pixel", "update progress", "timer 1 2500"}));
  EXPECT_EQ(toolkit.progress_view.file_line, "Done.");
  EXPECT_EQ(toolkit.progress_view.bar, 1000);
  EXPECT_EQ(toolkit.progress_view.bytes_line, "");
  EXPECT_FALSE(toolkit.progress_view.cancel_shown);

  handle(ui_event::Timer{1});
  EXPECT_EQ(take_calls(), (Calls{"close progress"}));
  EXPECT_EQ(state.progress, ProgressState::closed);
}

TEST_F(Handler, TimerKeepsTheWindowWhenANewTransferBegan) {
  status(with_transfer(1, 10));
  status(snapshot(Phase::Connected));
  status(with_transfer(1, 20));
  take_calls();
  handle(ui_event::Timer{1});
  EXPECT_EQ(take_calls(), Calls{});
  EXPECT_EQ(state.progress, ProgressState::open);
  EXPECT_TRUE(toolkit.progress_view.cancel_shown);
}

TEST_F(Handler, HideKeepsTheWindowHiddenForThatTransferOnly) {
  status(with_transfer(1, 10));
  handle(ui_event::Command{RecordingToolkit::progress, ids::hide});
  status(with_transfer(5, 10));
  EXPECT_EQ(take_calls(), (Calls{"tip Quillimar\u2122: Sending to Pixel, 10%", "open progress", "close progress",
                                 "tip Quillimar\u2122: Sending to Pixel, 50%"}));
  status(snapshot(Phase::Connected));  // the transfer ends while hidden: nothing to show
  take_calls();
  status(with_transfer(1, 10));  // the next one shows again
  EXPECT_EQ(take_calls(), (Calls{"tip Quillimar\u2122: Sending to Pixel, 10%", "open progress"}));
}

TEST_F(Handler, ProgressCloseBoxHidesAndCancelStopsTheTransfer) {
  status(with_transfer(1, 10));
  handle(ui_event::Command{RecordingToolkit::progress, ids::close_or_install});
  EXPECT_TRUE(std::holds_alternative<engine::command::CancelTransfer>(commands().at(0)));
  handle(ui_event::CloseWindow{RecordingToolkit::progress});
  EXPECT_TRUE(state.user_hid_progress);
  EXPECT_EQ(state.progress, ProgressState::closed);
}

TEST_F(Handler, FileLineNoteAndSpeed) {
  auto s = with_transfer(2'500'000, 10'000'000);
  s.transfer->speed_mb_per_s = 3.24;
  status(s);
  EXPECT_EQ(toolkit.progress_view.bytes_line, "2.5 MB of 10.0 MB \u00b7 3.2 MB/s");
  s.transfer->note = "Waiting for Pixel to accept\u2026";
  s.transfer->speed_mb_per_s = 0.05;
  status(s);
  EXPECT_EQ(toolkit.progress_view.file_line, "Waiting for Pixel to accept\u2026");
  EXPECT_EQ(toolkit.progress_view.bytes_line, "2.5 MB of 10.0 MB");
  s.transfer->note.reset();
  s.transfer->item_name.clear();
  s.transfer->item_number = 0;
  s.transfer->item_count = 1;
  status(s);
  EXPECT_EQ(toolkit.progress_view.file_line, "Item 1 of 1");
}

TEST_F(Handler, EveryBalloonClick) {
  toolkit.existing = {"/downloads/a.jpg"};
  struct Case {
    engine::EngineEvent event;
    Calls on_click;
  };
  const Case cases[] = {
      {engine::event::Notify{"Connected", "", engine::ClickAction::none}, {}},
      {engine::event::Notify{"Saved 1 file", "", engine::ClickAction::open_download_folder}, {"open /downloads/a.jpg"}},
      {engine::event::Notify{"1 message", "", engine::ClickAction::open_messages},
       {"update screen, layout", "main to front"}},
  };
  engine_says(engine::event::Arrived{"/downloads/a.jpg"});
  engine_says(engine::event::MessagesArrived{"Pixel", {"hello"}});
  for (const auto& c : cases) {
    engine_says(c.event);
    take_calls();
    handle(ui_event::TrayIcon{tray_balloon_click, 0, 0});
    EXPECT_EQ(take_calls(), c.on_click);
  }
  state.notify_click = NotifyClick::install_update;
  handle(ui_event::TrayIcon{tray_balloon_click, 0, 0});
  EXPECT_EQ(take_calls(), Calls{});
  EXPECT_EQ(workers->calls, Calls{"check"});  // nothing ready yet: it is looked for
}

TEST_F(Handler, OpenReceivedFallsBackToTheDownloadFolder) {
  engine_says(engine::event::Arrived{"/downloads/gone.jpg"});
  handle(ui_event::MenuChosen{ids::open_received});
  EXPECT_EQ(take_calls(), (Calls{"open /downloads"}));
}

TEST_F(Handler, ProblemsBecomeBalloonsAndMessagesOpenTheirScreen) {
  engine_says(engine::event::Problem{"Couldn't join"});
  engine_says(engine::event::MessagesArrived{"Pixel", {"one", "two\n\n  lines"}});
  EXPECT_EQ(take_calls(), (Calls{"balloon Quillimar\u2122 | Couldn't join", "show screen Messages"}));
  EXPECT_EQ(state.messages.size(), 2u);
  EXPECT_EQ(state.message_shown, 1u);
}

TEST_F(Handler, SecondCopyArguments) {
  struct Case {
    Phase phase;
    std::vector<std::string> arguments;
    Calls calls;
    std::vector<std::filesystem::path> sent;
  };
  const Case cases[] = {
      {Phase::Connected, {"C:\\a.jpg", "--startup", "C:\\b"}, {}, {"C:\\a.jpg", "C:\\b"}},
      {Phase::Idle, {"C:\\a.jpg"}, {}, {"C:\\a.jpg"}},
      {Phase::Connected,
       {"QUILLIMAR://qr?x"},
       {"balloon Quillimar\u2122 | Disconnect from the phone first, then use the new code."},
       {}},
      {Phase::Idle, {}, {"show home, front"}, {}},
      {Phase::Idle, {"--updated"}, {"show home, front"}, {}},
  };
  for (const auto& c : cases) {
    state.status = snapshot(c.phase);
    state.home_shows.reset();
    handle(ui_event::Arguments{c.arguments});
    EXPECT_EQ(take_calls(), c.calls);
    const auto sent = commands();
    if (c.sent.empty()) {
      EXPECT_TRUE(sent.empty());
    } else {
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(std::get<engine::command::SendPaths>(sent[0]).paths, c.sent);
    }
  }
}

TEST_F(Handler, CodeLinkBeforeConnectingGoesToTheScanScreen) {
  handle(ui_event::Arguments{{"quillimar://qr?x"}});
  EXPECT_EQ(toolkit.screen_kind, ScreenKind::scan);
  EXPECT_EQ(toolkit.text_of(3001), "That isn't a Quillimar code.");  // a broken link is not used
  EXPECT_TRUE(commands().empty());
}

TEST_F(Handler, HomeFollowsStatusAndLaysOutOnlyWhenItsShapeChanges) {
  handle(ui_event::TrayIcon{tray_select, 0, 0});
  handle(ui_event::TrayIcon{tray_key_select, 0, 0});
  status(state.status);  // what Home shows already: only the first tip
  status(snapshot(Phase::Joining));
  auto joining_other = snapshot(Phase::Joining);
  joining_other.peer_name = "Galaxy";
  status(joining_other);
  EXPECT_EQ(take_calls(), (Calls{"show home, front", "main to front", "tip Quillimar\u2122: Not connected",
                                 "tip Quillimar\u2122: Joining Pixel\u2026",
                                 "update home, layout", "tip Quillimar\u2122: Joining Galaxy\u2026", "update home"}));
  handle(ui_event::CloseWindow{RecordingToolkit::main});
  status(snapshot(Phase::Idle));
  EXPECT_EQ(take_calls(), (Calls{"destroy main", "tip Quillimar\u2122: Not connected"}));
}

TEST_F(Handler, ClosingWhileShowingACodeCancelsIt) {
  status(snapshot(Phase::ShowingCode));
  handle(ui_event::Command{RecordingToolkit::main, ids::close_or_install});
  EXPECT_TRUE(std::holds_alternative<engine::command::CancelConnecting>(commands().at(0)));
}

TEST_F(Handler, QuitEndsOnStoppedOrOnTheDeadline) {
  handle(ui_event::MenuChosen{ids::quit});
  EXPECT_TRUE(std::holds_alternative<engine::command::Quit>(commands().at(0)));
  EXPECT_EQ(take_calls(), (Calls{"destroy main", "close progress", "timer 2 8000"}));
  engine_says(engine::event::Stopped{});
  EXPECT_EQ(take_calls(), (Calls{"remove icon", "end loop"}));
  handle(ui_event::Timer{2});
  EXPECT_EQ(take_calls(), (Calls{"remove icon", "end loop"}));
}

TEST_F(Handler, StoppedWithoutQuittingChangesNothing) {
  engine_says(engine::event::Stopped{});
  EXPECT_EQ(take_calls(), Calls{});
}

TEST_F(Handler, SessionEndingRemovesTheIconAndQuitsTheProgram) {
  handle(ui_event::SessionEnding{});
  EXPECT_EQ(take_calls(), (Calls{"remove icon", "destroy main", "close progress", "timer 2 8000"}));
  EXPECT_TRUE(std::holds_alternative<engine::command::Quit>(commands().at(0)));
  engine_says(engine::event::Stopped{});
  EXPECT_EQ(take_calls(), (Calls{"remove icon", "end loop"}));
}

TEST_F(Handler, SendCopiedText) {
  toolkit.clipboard = "  keep me  ";
  handle(ui_event::MenuChosen{ids::send_text});
  EXPECT_EQ(std::get<engine::command::SendText>(commands().at(0)).text, "  keep me  ");
  for (std::optional<std::string> nothing : {std::optional<std::string>(), std::optional<std::string>(" \n")}) {
    toolkit.clipboard = nothing;
    handle(ui_event::Command{RecordingToolkit::main, ids::send_text});
    EXPECT_TRUE(commands().empty());
    EXPECT_EQ(take_calls(), (Calls{"balloon Quillimar\u2122 | There's no copied text to send."}));
  }
}

TEST_F(Handler, FileDialogsGoToTheEngineAsOneSendPaths) {
  auto menu = handle(ui_event::MenuChosen{ids::send_files});
  EXPECT_EQ(std::get<after::PickFiles>(menu).owner, RecordingToolkit::tray);
  EXPECT_EQ(std::get<after::PickFiles>(menu).title, "Choose files to send");
  handle(ui_event::TrayIcon{tray_select, 0, 0});
  auto home = handle(ui_event::Command{RecordingToolkit::main, ids::send_folder});
  EXPECT_EQ(std::get<after::PickFiles>(home).owner, RecordingToolkit::main);
  EXPECT_EQ(std::get<after::PickFiles>(home).kind, PickKind::folders);

  handle(ui_event::Picked{PickKind::folders, {}});
  handle(ui_event::Picked{PickKind::folders, {"/a", "/b"}});
  const auto sent = commands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(std::get<engine::command::SendPaths>(sent[0]).paths, (std::vector<std::filesystem::path>{"/a", "/b"}));
}

TEST_F(Handler, ContextMenuIsThePopupAtTheIcon) {
  const auto action = handle(ui_event::TrayIcon{tray_context_menu, 700, 500});
  const auto& menu = std::get<after::PopupMenu>(action);
  EXPECT_EQ(menu.x, 700);
  EXPECT_EQ(menu.y, 500);
  EXPECT_EQ(menu.items.front().id, ids::open_home);
}

TEST_F(Handler, EveryMenuEntryAnswers) {
  const int entries[] = {ids::open_home, ids::close_or_install, ids::show_code, ids::scan, ids::send_files,
                         ids::send_folder, ids::send_text, ids::send_queue, ids::clear_queue, ids::queue_line,
                         ids::disconnect, ids::open_received, ids::settings_or_messages, ids::menu_settings,
                         ids::quit, 0};
  for (int id : entries) handle(ui_event::MenuChosen{id});
  EXPECT_EQ(workers->calls, Calls{"check"});
  EXPECT_TRUE(std::count(toolkit.calls.begin(), toolkit.calls.end(), "show screen Settings, front"));
}

TEST_F(Handler, TrayIconComesBackWithTheCurrentTip) {
  status(snapshot(Phase::Connected));
  take_calls();
  handle(ui_event::TaskbarCreated{});
  EXPECT_EQ(take_calls(), (Calls{"add icon Quillimar\u2122: Not connected", "tip Quillimar\u2122: Connected to Pixel"}));
}

TEST_F(Handler, FastBackoffIsSaved) {
  engine_says(engine::event::FastBackoff{1234, 2});
  EXPECT_EQ(state.settings.fast_skip_until, 1234u);
  EXPECT_EQ(state.settings.fast_failures, 2u);
  EXPECT_EQ(take_calls(), (Calls{"save settings"}));
}

TEST_F(Handler, UpdateTimerChecksWhenDueAndAlwaysReArms) {
  struct Case {
    const char* name;
    bool auto_update, packaged, quitting;
    std::uint64_t seconds_since_last_check;
    bool checks;
  };
  const Case cases[] = {
      {"due", true, false, false, 72'000, true},
      {"a second early", true, false, false, 71'999, false},
      {"automatic updates off", false, false, false, 72'000, false},
      {"store copy", true, true, false, 72'000, false},
      {"quitting", true, false, true, 72'000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    workers->calls.clear();
    state.settings.auto_update = c.auto_update;
    state.packaged = c.packaged;
    state.quitting = c.quitting;
    state.settings.last_update_check = now - c.seconds_since_last_check;
    handle(ui_event::Timer{3});
    EXPECT_EQ(take_calls(), (Calls{"timer 3 3600000"}));
    EXPECT_EQ(workers->calls, c.checks ? Calls{"check"} : Calls{});
    state.update.checking = false;
  }
}

}  // namespace
}  // namespace quillimar::desktop
