// Start at login on Linux: the autostart entry's place, its text, and switching it on and off
// in a folder of the test's own.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "desktop/startup/xdg_autostart.h"
#include "quillimar/build_settings.h"
#include "support/fake_folders.h"
#include "support/temp_dir.h"

namespace quillimar::desktop {
namespace {

struct PlaceCase {
  const char* name;
  std::map<std::string, std::string, std::less<>> variables;
  std::optional<std::filesystem::path> folder;  // the entry's
};

class AutostartPlace : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(AutostartPlace, FollowsTheConfigFolder) {
  testing::FakeFolders folders;
  folders.windows = false;
  folders.variables = GetParam().variables;
  const auto& folder = GetParam().folder;
  EXPECT_EQ(autostart_entry_path(folders), folder ? std::optional(*folder / autostart_entry_name()) : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Variables, AutostartPlace,
    ::testing::Values(
        PlaceCase{"config_home", {{"XDG_CONFIG_HOME", "/c"}, {"HOME", "/h"}}, "/c/autostart"},
        PlaceCase{"relative_config_home_ignored", {{"XDG_CONFIG_HOME", "c"}, {"HOME", "/h"}},
                  "/h/.config/autostart"},
        PlaceCase{"home_only", {{"HOME", "/h"}}, "/h/.config/autostart"},
        PlaceCase{"neither", {}, std::nullopt}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(AutostartEntry, QuotesTheProgramAndStartsItQuietly) {
  const auto text = autostart_entry("/opt/my \"q\" $HOME/100%/quillimar-desktop");
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("\nExec=\"/opt/my \\\\\"q\\\\\" \\\\$HOME/100%%/quillimar-desktop\" --startup\n"),
            std::string::npos)
      << *text;
  EXPECT_TRUE(text->starts_with("[Desktop Entry]\nType=Application\n"));
  EXPECT_NE(text->find("\nIcon=" + std::string(build::app_id) + "\n"), std::string::npos) << *text;
  EXPECT_FALSE(autostart_entry("/opt/a\nExec=evil"));
  EXPECT_FALSE(autostart_entry("/opt/a\tb"));
  EXPECT_FALSE(autostart_entry("/opt/a\x7f"));
}

std::string read(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(AutostartSwitch, WritesAndRemovesTheEntry) {
  testing::TempDir dir;
  testing::FakeFolders folders;
  folders.variables = {{"XDG_CONFIG_HOME", (dir.path() / "config").string()}};
  std::vector<std::string> logs;
  auto login = xdg_autostart_switch(folders, "/usr/bin/quillimar-desktop", [&](std::string l) { logs.push_back(l); });
  const auto entry = dir.path() / "config" / "autostart" / autostart_entry_name();
  EXPECT_FALSE(login->is_on());
  EXPECT_EQ(login->set(true), std::nullopt);
  EXPECT_TRUE(login->is_on());
  EXPECT_EQ(read(entry), *autostart_entry("/usr/bin/quillimar-desktop"));
  EXPECT_EQ(login->set(false), std::nullopt);
  EXPECT_FALSE(login->is_on());
  EXPECT_FALSE(std::filesystem::exists(entry));
  EXPECT_TRUE(logs.empty());
}

TEST(AutostartSwitch, AFolderThatCannotBeMadeIsSaidAndLogged) {
  testing::TempDir dir;
  std::ofstream(dir.path() / "config") << "a file where the folder should be";
  testing::FakeFolders folders;
  folders.variables = {{"XDG_CONFIG_HOME", (dir.path() / "config").string()}};
  std::vector<std::string> logs;
  auto login = xdg_autostart_switch(folders, "/usr/bin/quillimar-desktop", [&](std::string l) { logs.push_back(l); });
  const auto refused = login->set(true);
  ASSERT_TRUE(refused);
  EXPECT_FALSE(login->is_on());
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0], "Start at login: " + *refused);
}

}  // namespace
}  // namespace quillimar::desktop
