// Which Home controls show, what they say, and the tray menu, by phase, queue and pause.
#include <gtest/gtest.h>

#include "core/i18n/i18n.h"
#include "desktop/screens/home_view.h"
#include "desktop/ids.h"
#include "desktop/tray/tray_menu.h"
#include "desktop/ui/ui_fixture.h"

namespace quillimar::desktop {
namespace {

using engine::Phase;
using testing::snapshot;

struct HomeCase {
  Phase phase;
  std::uint32_t queued;
  bool paused;
  std::set<int> shown_buttons;  // ids of the buttons and texts that come and go
  std::string disconnect_text;
  std::string queue_text;
};

// Always shown: icon, title, tagline, status, tray note, Settings, Open received, language.
const std::set<int> changing = {ids::how_text,    ids::show_code, ids::scan,       ids::send_files,
                                ids::send_folder, ids::send_text, ids::disconnect, ids::queue_text,
                                ids::send_queue,  ids::clear_queue};

TEST(HomeScreen, ControlsByPhaseQueueAndPause) {
  i18n::choose_language("en");
  const HomeCase cases[] = {
      {Phase::Idle, 0, false, {ids::how_text, ids::show_code, ids::scan}, "Disconnect", ""},
      {Phase::Idle, 2, false, {ids::how_text, ids::show_code, ids::scan, ids::queue_text, ids::clear_queue}, "Disconnect",
       "2 files will be sent when a phone connects."},
      {Phase::ShowingCode, 0, false, {ids::show_code, ids::scan, ids::disconnect}, "Cancel", ""},
      {Phase::Joining, 0, false, {ids::show_code, ids::scan, ids::disconnect}, "Cancel", ""},
      {Phase::Connected, 0, false, {ids::send_files, ids::send_folder, ids::send_text, ids::disconnect}, "Disconnect", ""},
      {Phase::Connected, 2, false,
       {ids::send_files, ids::send_folder, ids::send_text, ids::disconnect, ids::queue_text, ids::clear_queue},
       "Disconnect", "In the queue: 2 files"},
      {Phase::Connected, 2, true,
       {ids::send_files, ids::send_folder, ids::send_text, ids::disconnect, ids::queue_text, ids::send_queue,
        ids::clear_queue},
       "Disconnect", "In the queue: 2 files"},
      {Phase::Reconnecting, 1, true,
       {ids::send_files, ids::send_folder, ids::send_text, ids::disconnect, ids::queue_text, ids::send_queue,
        ids::clear_queue},
       "Disconnect", "In the queue: 1 file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(engine::phase_name(c.phase)) + " queued " + std::to_string(c.queued) +
                 (c.paused ? " paused" : ""));
    std::set<int> shown;
    std::map<int, std::string> texts;
    for (const auto& control : home_view(snapshot(c.phase, c.queued, c.paused), "English")) {
      if (control.shown && changing.contains(control.id)) shown.insert(control.id);
      if (!changing.contains(control.id)) {
        EXPECT_TRUE(control.shown) << control.id;
      }
      texts[control.id] = control.text;
    }
    EXPECT_EQ(shown, c.shown_buttons);
    EXPECT_EQ(texts[ids::disconnect], c.disconnect_text);
    EXPECT_EQ(texts[ids::queue_text], c.queue_text);
    EXPECT_EQ(texts[ids::title], "Quillimar\u2122");
    EXPECT_EQ(texts[ids::language_button], "English");
  }
}

TEST(HomeScreen, StatusLineFollowsPhaseAndTransfer) {
  i18n::choose_language("en");
  auto sending = snapshot(Phase::Connected);
  sending.transfer = testing::transfer(333, 1000);
  auto receiving = sending;
  receiving.transfer->direction = engine::Direction::receiving;
  receiving.transfer->bytes_done = 2000;  // past the total: clamped
  auto unsized = sending;
  unsized.transfer->bytes_total = 0;
  const std::pair<engine::StatusSnapshot, std::string> cases[] = {
      {snapshot(Phase::Idle), "Not connected"},
      {snapshot(Phase::ShowingCode), "Showing a QR code\u2026"},
      {snapshot(Phase::Joining), "Joining Pixel\u2026"},
      {snapshot(Phase::Connected), "Connected to Pixel"},
      {sending, "Sending to Pixel, 33%"},
      {receiving, "Receiving from Pixel, 100%"},
      {unsized, "Connected to Pixel"},
      {snapshot(Phase::Reconnecting), "Reconnecting to Pixel\u2026"},
  };
  for (const auto& [s, line] : cases) {
    const auto controls = home_view(s, "English");
    const auto status = std::find_if(controls.begin(), controls.end(), [](auto& c) { return c.id == ids::status_line; });
    EXPECT_EQ(status->text, line);
  }
}

TEST(HomeScreen, LanguageButtonNamesTheLanguageInItsOwnWords) {
  EXPECT_EQ(language_button_text("ja"), "日本語");
  EXPECT_EQ(language_button_text("xx"), "English");
}

struct MenuCase {
  Phase phase;
  std::uint32_t queued;
  bool paused;
  MenuFacts facts;
  // "id:text" for enabled items, "id:text (off)" for greyed ones, "-" for separators.
  std::vector<std::string> items;
};

std::vector<std::string> describe(const std::vector<MenuItem>& items) {
  std::vector<std::string> out;
  for (const auto& item : items) {
    if (item.separator()) {
      out.push_back("-");
      continue;
    }
    out.push_back(std::to_string(item.id) + ":" + item.text + (item.enabled ? "" : " (off)") +
                  (item.is_default ? " (default)" : ""));
  }
  return out;
}

TEST(TrayMenu, ItemsStatesAndDefault) {
  i18n::choose_language("en");
  const std::vector<std::string> sends = {"20:Send files\u2026", "21:Send a folder\u2026", "22:Send copied text"};
  const auto join = [](std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  const MenuCase cases[] = {
      {Phase::Idle, 0, false, {},
       join({{"1:Quillimar\u2122: Not connected (default)", "-", "10:Show a QR code\u2026", "11:Scan a QR code\u2026", "-"},
             sends,
             {"-", "30:Disconnect (off)", "31:Open received files", "33:Settings\u2026", "-", "40:Quit"}})},
      {Phase::Idle, 2, false, {},
       join({{"1:Quillimar\u2122: Not connected (default)", "-", "10:Show a QR code\u2026", "11:Scan a QR code\u2026", "-"},
             sends,
             {"25:Waiting for a phone: 2 files", "24:Clear the queue", "-", "30:Disconnect (off)",
              "31:Open received files", "33:Settings\u2026", "-", "40:Quit"}})},
      {Phase::ShowingCode, 0, false, {},
       join({{"1:Quillimar\u2122: Showing a QR code\u2026 (default)", "-", "10:Show a QR code\u2026",
              "11:Scan a QR code\u2026", "-"},
             sends,
             {"-", "30:Cancel", "31:Open received files", "33:Settings\u2026", "-", "40:Quit"}})},
      {Phase::Connected, 2, true, {.update_ready = true, .has_messages = true},
       join({{"1:Quillimar\u2122: Connected to Pixel (default)", "2:Install the update", "-",
              "10:Show a QR code\u2026 (off)", "11:Scan a QR code\u2026 (off)", "-"},
             sends,
             {"25:In the queue: 2 files", "23:Send the queue", "24:Clear the queue", "-", "30:Disconnect",
              "31:Open received files", "32:Messages\u2026", "33:Settings\u2026", "-", "40:Quit"}})},
      {Phase::Reconnecting, 0, false, {.update_ready = true, .installing = true},
       join({{"1:Quillimar\u2122: Reconnecting to Pixel\u2026 (default)", "2:Install the update (off)", "-",
              "10:Show a QR code\u2026 (off)", "11:Scan a QR code\u2026 (off)", "-"},
             sends,
             {"-", "30:Disconnect", "31:Open received files", "33:Settings\u2026", "-", "40:Quit"}})},
      // A store package updates through the store.
      {Phase::Idle, 0, false, {.update_ready = true, .packaged = true},
       join({{"1:Quillimar\u2122: Not connected (default)", "-", "10:Show a QR code\u2026", "11:Scan a QR code\u2026", "-"},
             sends,
             {"-", "30:Disconnect (off)", "31:Open received files", "33:Settings\u2026", "-", "40:Quit"}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(engine::phase_name(c.phase));
    EXPECT_EQ(describe(tray_menu(snapshot(c.phase, c.queued, c.paused), c.facts)), c.items);
  }
}

TEST(TrayMenu, RightToLeftTextsAreEmbedded) {
  i18n::choose_language("ar");
  const auto items = tray_menu(snapshot(Phase::Idle), {.right_to_left = true});
  i18n::choose_language("en");
  EXPECT_TRUE(items.front().text.starts_with("\u202BQuillimar\u2122\u200E:")) << items.front().text;
  for (const auto& item : items) {
    if (item.separator()) continue;
    EXPECT_TRUE(item.text.starts_with("\u202B")) << item.text;
    EXPECT_TRUE(item.text.ends_with("\u202C")) << item.text;
  }
}

}  // namespace
}  // namespace quillimar::desktop
