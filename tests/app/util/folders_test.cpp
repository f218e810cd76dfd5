/*
 * Tests the chains of fallbacks that choose the data folder, the PC name, the download folder and
 * the interface languages. Each function asks a system object for its answers; here that is mostly
 * FakeFolders, whose windows flag selects the rules, so both sets run on any platform. Tables list
 * one step of a chain per row, usually by leaving out the better answers. Two parsers for raw
 * system data are tested directly, and the last test turns to the real system.
 */
#include "app/util/folders.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/fake_folders.h"
#include "support/temp_dir.h"
#include "core/text/utf16.h"

namespace quillimar::app {
namespace {

using testing::FakeFolders;
using testing::TempDir;
namespace fs = std::filesystem;

TEST(DataFolder, FallsBackAndIsCreated) {
  // None of the three candidate folders is made beforehand, so the data folder can only appear if
  // its missing parents are created with it.
  TempDir dir;
  const auto known = dir.path() / "known";
  const auto variable = dir.path() / "variable";
  const auto temp = dir.path() / "temp";
  struct Case {
    const char* what;
    bool windows;
    std::optional<fs::path> local_app_data;
    std::map<std::string, std::string, std::less<>> variables;
    fs::path expected_parent;
  };
  // On Windows the known folder beats LOCALAPPDATA, and elsewhere XDG_DATA_HOME beats HOME. A
  // relative XDG_DATA_HOME such as "rel" is passed over, because it would depend on the current
  // directory. The temporary folder is the last resort under both sets of rules.
  const std::vector<Case> cases = {
      {"known folder", true, known, {{"LOCALAPPDATA", variable.string()}}, known},
      {"LOCALAPPDATA", true, std::nullopt, {{"LOCALAPPDATA", variable.string()}}, variable},
      {"temporary folder", true, std::nullopt, {}, temp},
      {"XDG_DATA_HOME", false, std::nullopt, {{"XDG_DATA_HOME", variable.string()}, {"HOME", known.string()}}, variable},
      {"relative XDG_DATA_HOME", false, std::nullopt, {{"XDG_DATA_HOME", "rel"}, {"HOME", known.string()}},
       known / ".local" / "share"},
      {"HOME", false, std::nullopt, {{"HOME", known.string()}}, known / ".local" / "share"},
      {"no HOME", false, std::nullopt, {}, temp},
  };
  for (const auto& c : cases) {
    FakeFolders system;
    system.windows = c.windows;
    system.local_app_data = c.local_app_data;
    system.variables = c.variables;
    system.temp = temp;
    const auto folder = data_folder(system);
    EXPECT_EQ(folder, c.expected_parent / "Quillimar") << c.what;
    EXPECT_TRUE(fs::is_directory(folder)) << c.what;
    // Worked out anew each time: a second call asks the system again.
    data_folder(system);
    EXPECT_EQ(system.created.size(), 2u) << c.what;
  }
}

// A plain file stands where the parent folder should be, so creation must fail. The path comes
// back all the same and no exception escapes; callers cannot take the returned folder as proof
// that it exists.
TEST(DataFolder, ReturnedEvenWhenItCannotBeCreated) {
  TempDir dir;
  const auto blocker = dir.path() / "file";
  std::ofstream(blocker) << "x";
  FakeFolders system;
  system.local_app_data = blocker;
  EXPECT_EQ(data_folder(system), blocker / "Quillimar");
}

TEST(DefaultPcName, FallsBack) {
  struct Case {
    bool windows;
    std::optional<std::string> host;
    std::map<std::string, std::string, std::less<>> variables;
    std::string expected;
  };
  // The host name comes first, then COMPUTERNAME on Windows or HOSTNAME elsewhere, then a fixed
  // text. An empty answer counts as none, so the result is never blank. The last row shows that
  // COMPUTERNAME is not looked at outside Windows.
  const std::vector<Case> cases = {
      {true, "DESKTOP-1", {{"COMPUTERNAME", "OTHER"}}, "DESKTOP-1"},
      {true, "", {{"COMPUTERNAME", "OTHER"}}, "OTHER"},
      {true, std::nullopt, {{"COMPUTERNAME", "Zo\xC3\xAB's PC"}}, "Zo\xC3\xAB's PC"},
      {true, std::nullopt, {}, "This PC"},
      {true, std::nullopt, {{"COMPUTERNAME", ""}}, "This PC"},
      {false, "laptop", {}, "laptop"},
      {false, std::nullopt, {{"HOSTNAME", "box"}}, "box"},
      {false, std::nullopt, {{"COMPUTERNAME", "box"}}, "This PC"},
  };
  for (const auto& c : cases) {
    FakeFolders system;
    system.windows = c.windows;
    system.host = c.host;
    system.variables = c.variables;
    EXPECT_EQ(default_pc_name(system), c.expected);
  }
}

TEST(DefaultDownloadFolder, FallsBack) {
  struct Case {
    bool windows;
    std::optional<fs::path> downloads;
    std::map<std::string, std::string, std::less<>> variables;
    fs::path expected;
  };
  // After the system's own answer comes a Downloads folder under USERPROFILE or HOME. With
  // neither, Windows ends at the drive root and the others at the temporary folder.
  const std::vector<Case> cases = {
      {true, fs::path("D:") / "Down", {{"USERPROFILE", "C:\\Users\\a"}}, fs::path("D:") / "Down"},
      {true, std::nullopt, {{"USERPROFILE", "/profile"}}, fs::path("/profile") / "Downloads"},
      {true, std::nullopt, {}, text::path_from_utf8("C:\\")},
      {false, fs::path("/home/a/Telechargements"), {{"HOME", "/home/a"}}, fs::path("/home/a/Telechargements")},
      {false, std::nullopt, {{"HOME", "/home/a"}}, fs::path("/home/a") / "Downloads"},
      {false, std::nullopt, {}, fs::path("temp")},
  };
  for (const auto& c : cases) {
    // No row sets a temporary folder, so the "temp" expected in the last row is the value
    // FakeFolders starts with.
    FakeFolders system;
    system.windows = c.windows;
    system.downloads = c.downloads;
    system.variables = c.variables;
    EXPECT_EQ(default_download_folder(system), c.expected);
  }
}

// Under Windows rules the system's list is returned unchanged, even when empty. Elsewhere it is
// put together from the locale variables.
TEST(PreferredUiLanguages, WindowsListAndLocaleVariables) {
  FakeFolders windows;
  windows.languages = {"fr-CA", "en-US"};
  EXPECT_EQ(preferred_ui_languages(windows), windows.languages);
  windows.languages.clear();
  EXPECT_TRUE(preferred_ui_languages(windows).empty());

  struct Case {
    std::map<std::string, std::string, std::less<>> variables;
    std::vector<std::string> expected;
  };
  // LANGUAGE is split at colons and the locale in force is added at the end, so "fr_FR:de::pt_BR"
  // with LANG en_US.UTF-8 gives fr-FR, de, pt-BR, en-US. Empty pieces and repeats are dropped, the
  // encoding and the @ part are cut off, and underscores become hyphens. A set LC_ALL or
  // LC_MESSAGES hides LANG, but an empty LC_ALL does not.
  const std::vector<Case> cases = {
      {{{"LANGUAGE", "fr_FR:de::pt_BR"}, {"LANG", "en_US.UTF-8"}}, {"fr-FR", "de", "pt-BR", "en-US"}},
      {{{"LC_ALL", "de_DE.UTF-8@euro"}, {"LANG", "en_US.UTF-8"}}, {"de-DE"}},
      {{{"LC_MESSAGES", "nl_NL"}, {"LANG", "en_US"}}, {"nl-NL"}},
      {{{"LC_ALL", "C"}, {"LANG", "en_US"}}, {}},
      {{{"LANGUAGE", "es"}, {"LANG", "es.UTF-8"}}, {"es"}},
      {{{"LANGUAGE", "fr"}, {"LANG", "C.UTF-8"}}, {}},   // LANGUAGE is ignored under C
      {{{"LANGUAGE", "fr"}}, {}},                         // and with no locale at all
      {{{"LANGUAGE", "fr"}, {"LC_ALL", ""}, {"LANG", "de_DE"}}, {"fr", "de-DE"}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    FakeFolders system;
    system.windows = false;
    system.variables = c.variables;
    EXPECT_EQ(preferred_ui_languages(system), c.expected);
  }
}

TEST(SplitZeroSeparated, SkipsEmptyAndUnconvertiblePieces) {
  using namespace std::string_view_literals;
  // The sv suffix matters: it keeps the length of the literal, where a plain pointer would end at
  // the first zero.
  EXPECT_EQ(split_zero_separated(u"en-US\0fr-FR\0\0"sv), (std::vector<std::string>{"en-US", "fr-FR"}));
  EXPECT_EQ(split_zero_separated(u"\0\0"sv), std::vector<std::string>{});
  // One lone surrogate drops its whole piece, including the valid x before it, and the pieces
  // after it are still read.
  EXPECT_EQ(split_zero_separated(u"x\xD800\0de\0"sv), std::vector<std::string>{"de"});
  // The last piece needs no zero behind it.
  EXPECT_EQ(split_zero_separated(u"ja"sv), std::vector<std::string>{"ja"});
}

TEST(XdgDownloadDir, ReadsTheUserDirsFile) {
  // The literal is split before "chargements" because c is a hexadecimal digit and would otherwise
  // be read as part of the \xA9 escape.
  const std::string_view file =
      "# written by xdg-user-dirs-update\n"
      "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
      "XDG_DOWNLOAD_DIR=\"$HOME/T\xC3\xA9l\xC3\xA9" "chargements\"\n";
  EXPECT_EQ(xdg_download_dir(file, "/home/a"), text::path_from_utf8("/home/a/T\xC3\xA9l\xC3\xA9" "chargements"));
  // The final slash has to go: as paths, "/srv/in/" and "/srv/in" do not compare equal.
  EXPECT_EQ(xdg_download_dir("XDG_DOWNLOAD_DIR=\"/srv/in/\"", "/home/a"), fs::path("/srv/in"));
  // An entry that names the home folder itself yields no download folder, and neither does a
  // relative or unquoted one.
  EXPECT_EQ(xdg_download_dir("XDG_DOWNLOAD_DIR=\"$HOME/\"", "/home/a"), std::nullopt);
  EXPECT_EQ(xdg_download_dir("XDG_DOWNLOAD_DIR=\"rel/x\"", "/home/a"), std::nullopt);
  EXPECT_EQ(xdg_download_dir("XDG_DOWNLOAD_DIR=$HOME/x", "/home/a"), std::nullopt);
  EXPECT_EQ(xdg_download_dir("", "/home/a"), std::nullopt);
}

}  // namespace
}  // namespace quillimar::app

namespace quillimar::app {
namespace {

// The real system's side: answers that every machine has, read without leaving anything
// behind (outside Windows the data folder would be made in the real home folder).
TEST(SystemFolders, AnswersFromThisSystem) {
  auto& system = system_folders();
  EXPECT_TRUE(fs::is_directory(system.temp_folder()));
  EXPECT_FALSE(default_pc_name(system).empty());
  EXPECT_FALSE(default_download_folder(system).empty());
  // Called only to see that it runs: a machine under the C locale may rightly have no languages,
  // so nothing is asserted.
  preferred_ui_languages(system);
  // An unset variable must be nullopt and not an empty string.
  EXPECT_EQ(system.environment("QUILLIMAR_SURELY_UNSET_VARIABLE"), std::nullopt);
  if (system.windows_rules()) {
    EXPECT_TRUE(system.known_folder(KnownFolder::local_app_data).has_value());
    const auto folder = data_folder(system);
    EXPECT_EQ(folder.filename(), "Quillimar");
    EXPECT_TRUE(fs::is_directory(folder));
  }
}

}  // namespace
}  // namespace quillimar::app
