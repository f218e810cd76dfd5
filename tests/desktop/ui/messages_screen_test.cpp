// The Messages screen: one message at a time, older and newer, copy, and the link rules.
#include <gtest/gtest.h>

#include "desktop/ids.h"
#include "desktop/screens/messages_screen.h"
#include "desktop/screens/settings_screen.h"
#include "desktop/ui/ui_fixture.h"

namespace quillimar::desktop {
namespace {

namespace mid = messages_ids;
using Calls = std::vector<std::string>;

TEST(MessageLinks, WhatCountsAsALink) {
  const std::pair<const char*, bool> cases[] = {
      {"https://example.com/a?b=c", true},
      {"  http://x.io\n", true},
      {"http://", true},  // longer than 6 bytes: nothing more is asked of it
      {"https:/", false},
      {"see https://example.com", false},
      {"https://example.com and more", false},
      {"HTTPS://EXAMPLE.COM", false},
      {"ftp://example.com", false},
      {"https://exa\u00a0mple.com", false},  // a no-break space inside
  };
  for (const auto& [text, link] : cases) EXPECT_EQ(is_link(text), link) << text;
}

TEST(MessageLinks, LineEndsBecomeCrLf) {
  EXPECT_EQ(crlf_line_ends("a\nb\r\nc\rd\n"), "a\r\nb\r\nc\rd\r\n");
  EXPECT_EQ(crlf_line_ends(""), "");
}

class MessagesScreen : public testing::UiFixture {
 protected:
  void arrive(std::vector<std::string> texts) { engine_says(engine::event::MessagesArrived{"Pixel", std::move(texts)}); }
  void press(int id) { handle(ui_event::Command{testing::RecordingToolkit::main, id}); }
  bool shown(int id) { return toolkit.screen[id].shown; }
};

TEST_F(MessagesScreen, OneMessageHidesTheCountAndTheSteps) {
  arrive({"only\none"});
  EXPECT_EQ(toolkit.screen[mid::from].text, "From Pixel");
  EXPECT_EQ(toolkit.screen[mid::text].text, "only\r\none");
  for (int id : {mid::count, mid::older, mid::newer, mid::open_link, mid::copied}) EXPECT_FALSE(shown(id)) << id;
}

TEST_F(MessagesScreen, OlderAndNewerStepThroughThreeMessages) {
  arrive({"one", "two", "three"});
  EXPECT_EQ(toolkit.screen[mid::count].text, "3 of 3");
  EXPECT_TRUE(toolkit.screen[mid::older].enabled);
  EXPECT_FALSE(toolkit.screen[mid::newer].enabled);
  press(mid::older);
  press(mid::older);
  press(mid::older);  // stays on the first
  EXPECT_EQ(toolkit.screen[mid::count].text, "1 of 3");
  EXPECT_EQ(toolkit.screen[mid::text].text, "one");
  EXPECT_FALSE(toolkit.screen[mid::older].enabled);
  press(mid::newer);
  EXPECT_EQ(toolkit.screen[mid::text].text, "two");
}

TEST_F(MessagesScreen, CopyShowsCopiedUntilAnotherMessageIsShown) {
  arrive({"a\nb", "c"});
  toolkit.calls.clear();
  press(mid::copy);
  EXPECT_EQ(toolkit.copied, Calls{"c"});
  EXPECT_TRUE(shown(mid::copied));
  EXPECT_EQ(toolkit.screen[mid::copied].text, "Copied.");
  press(mid::copy);  // already shown: no new layout
  EXPECT_EQ(toolkit.calls, (Calls{"update screen, layout", "update screen"}));
  press(mid::older);
  EXPECT_FALSE(shown(mid::copied));
  press(mid::copy);
  EXPECT_EQ(toolkit.copied.back(), "a\r\nb");

  toolkit.clipboard_writable = false;
  press(mid::newer);
  press(mid::copy);
  EXPECT_FALSE(shown(mid::copied));  // a failed copy shows nothing
}

TEST_F(MessagesScreen, OpenLinkOpensOnlyALink) {
  arrive({" https://example.com/x \n"});
  EXPECT_TRUE(shown(mid::open_link));
  toolkit.calls.clear();
  press(mid::open_link);
  EXPECT_EQ(toolkit.calls, Calls{"open https://example.com/x"});
  arrive({"see https://example.com"});
  EXPECT_FALSE(shown(mid::open_link));
}

TEST_F(MessagesScreen, WhileSettingsIsOpenAMessageComesAsABalloon) {
  handle(ui_event::MenuChosen{ids::menu_settings});
  toolkit.calls.clear();
  arrive({"hi"});
  EXPECT_EQ(toolkit.calls, Calls{"balloon Message from Pixel | hi"});
  EXPECT_TRUE(state.settings_screen);
  handle(ui_event::TrayIcon{tray_balloon_click, 0, 0});
  EXPECT_EQ(toolkit.calls.back(), "show screen Messages, front");
  EXPECT_EQ(toolkit.screen[mid::text].text, "hi");
}

TEST_F(MessagesScreen, CloseGoesBackToHomeWhenHomeWasThere) {
  open_home(state, toolkit, true);
  arrive({"x"});
  toolkit.calls.clear();
  press(mid::close);
  EXPECT_EQ(toolkit.calls, Calls{"show home"});
}

}  // namespace
}  // namespace quillimar::desktop
