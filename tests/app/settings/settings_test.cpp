/*
 * Pins down how settings are read from and written to settings.json in the data folder. Loading
 * either accepts the whole file or falls back to the defaults, and it never reports an error to
 * the caller; saving builds the full text first, writes it to settings.tmp and then renames that
 * over the real file. The tests put raw bytes on disk, load them through a fake system whose
 * answers supply the defaults, and compare whole Settings values, so a field that changes by
 * accident shows up too.
 */
#include "app/settings/settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/fake_folders.h"
#include "support/temp_dir.h"
#include "core/text/utf16.h"

namespace quillimar::app {
namespace {

namespace fs = std::filesystem;

class SettingsFile : public ::testing::Test {
 protected:
  // These answers steer the code under test: the data folder ends up inside the temporary
  // directory, and the host name and downloads folder are what defaults() expects. Change one here
  // and defaults() must follow.
  SettingsFile() {
    system.local_app_data = dir.path();
    system.downloads = dir.path() / "Downloads";
    system.host = "HOST";
  }

  fs::path json_path() { return dir.path() / "Quillimar" / "settings.json"; }
  fs::path temp_path() { return dir.path() / "Quillimar" / "settings.tmp"; }

  void write_file(std::string_view text) {
    fs::create_directories(json_path().parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a test loads the file. Binary mode keeps "\r\n" and invalid bytes exactly as given.
    std::ofstream(json_path(), std::ios::binary) << text;
  }
  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Only the two fields that depend on the machine are set; the others keep the initial values of
  // Settings.
  Settings defaults() {
    Settings settings;
    settings.name = "HOST";
    settings.download_dir = dir.path() / "Downloads";
    return settings;
  }

  testing::TempDir dir;
  testing::FakeFolders system;
};

TEST_F(SettingsFile, MissingEmptyOrBlankFileGivesDefaults) {
  EXPECT_EQ(load_settings(system), defaults());
  EXPECT_FALSE(fs::exists(json_path())) << "loading writes nothing back";
  for (std::string_view text : {"", " \t\r\n", "{}", "{ }\n"}) {
    write_file(text);
    EXPECT_EQ(load_settings(system), defaults()) << text;
    // A file that lacks keys is not completed on disk by loading it.
    EXPECT_EQ(read(json_path()), text);
  }
}

// The numbers sit just past their limits: 4294967296 is 2^32 and 18446744073709551616 is 2^64,
// each one more than its field can hold. Whole numbers written as 1.0, 1e3 or -0 are refused as
// well, and a repeated key spoils the file even when the key is unknown.
TEST_F(SettingsFile, RejectedFilesGiveAllDefaults) {
  // Each bad member follows a good one, which must not survive either.
  const std::vector<std::string_view> bad_members = {
      R"("fast": null)",
      R"("update_announced": 4294967296)",
      R"("fast_failures": 4294967296)",
      R"("last_update_check": 18446744073709551616)",
      R"("name": "a", "name": "b")",
      R"("future": 1, "future": 2)",
      R"("fast_failures": -1)",
      R"("fast_failures": -0)",
      R"("last_update_check": 1.0)",
      R"("last_update_check": 1e3)",
      R"("last_update_check": 0.5)",
      R"("welcomed": "true")",
      R"("welcomed": 1)",
      R"("auto_update": null)",
      R"("name": 5)",
      R"("name": null)",
      R"("download_dir": null)",
      R"("download_dir": ["C:\\x"])",
      R"("language": 3)",
      R"("language": false)",
      R"("language": {})",
      R"("name": "\ud800")",
      "\"name\": \"\xC3\"",
  };
  for (auto member : bad_members) {
    // Since welcomed is false by default, a loader that dropped just the bad member would return
    // true here and fail the comparison.
    write_file("{\"welcomed\": true, " + std::string(member) + "}");
    EXPECT_EQ(load_settings(system), defaults()) << member;
  }
  // The syntax is strict JSON with an object at the top: a byte order mark, a trailing comma, a
  // comment or anything but white space after the closing brace rejects the file.
  const std::vector<std::string_view> bad_files = {
      "\xEF\xBB\xBF{\"welcomed\": true}",
      "{\"welcomed\": true} x",
      "{\"welcomed\": true}{}",
      "{\"welcomed\": true,}",
      "{\"welcomed\": true",
      "[{\"welcomed\": true}]",
      "\"welcomed\"",
      "null",
      "{\"welcomed\": true} // note",
  };
  for (auto text : bad_files) {
    write_file(text);
    EXPECT_EQ(load_settings(system), defaults()) << text;
  }
}

TEST_F(SettingsFile, ReadsKnownKeysAndSkipsUnknownOnes) {
  write_file(R"({"language": "fr"})");
  auto expected = defaults();
  expected.language = "fr";
  EXPECT_EQ(load_settings(system), expected);

  // Both large values are the highest their types hold; 18446744073709551615 would be rounded if
  // it passed through a double. A null language means the same as no language key, while null is
  // refused for the other keys tried above. The unknown key may hold nested values, and white
  // space may follow the object.
  write_file(R"({"language": null, "future": {"a": [1, {"b": null}], "c": -1.5e3}, "fast": false,)"
             R"( "update_announced": 4294967295, "fast_skip_until": 18446744073709551615,)"
             R"( "name": " Desk ", "download_dir": "/srv/in", "welcomed": true, "auto_update": false,)"
             R"( "open_folder_on_receive": true, "last_update_check": 1700000000, "fast_failures": 3})"
             "\n\r\n\t ");
  expected = defaults();
  expected.fast = false;
  expected.update_announced = 4294967295u;
  expected.fast_skip_until = 18446744073709551615u;
  // Spaces around a name are kept; only a name made of nothing else is replaced, as the next test
  // shows.
  expected.name = " Desk ";
  expected.download_dir = text::path_from_utf8("/srv/in");
  expected.welcomed = true;
  expected.auto_update = false;
  expected.open_folder_on_receive = true;
  expected.last_update_check = 1700000000;
  expected.fast_failures = 3;
  EXPECT_EQ(load_settings(system), expected);
}

// An unusable name or folder is replaced on its own, unlike a value of the wrong type: welcomed
// survives from the same file.
TEST_F(SettingsFile, BlankNameAndEmptyDownloadFolderBecomeTheDefaults) {
  write_file(R"({"name": "   ", "download_dir": "", "welcomed": true})");
  auto expected = defaults();
  expected.welcomed = true;
  EXPECT_EQ(load_settings(system), expected);
}

TEST_F(SettingsFile, WritesTheExactForm) {
  Settings settings = defaults();
  settings.name = "Quote\" back\\ \b\t\n\f\r \x01\x1f\x7f Zo\xC3\xAB";
  settings.download_dir = text::path_from_utf8("/srv/in");
  settings.update_announced = 5;
  settings.fast_skip_until = 18446744073709551615u;
  save_settings(settings, system);
  // Key order, indentation and the missing final newline are all part of the comparison, so a new
  // setting has to be added here too.
  EXPECT_EQ(read(json_path()),
            "{\n"
            "  \"name\": \"Quote\\\" back\\\\ \\b\\t\\n\\f\\r \\u0001\\u001f\x7f Zo\xC3\xAB\",\n"
            "  \"download_dir\": \"/srv/in\",\n"
            "  \"open_folder_on_receive\": false,\n"
            "  \"welcomed\": false,\n"
            "  \"language\": null,\n"
            "  \"auto_update\": true,\n"
            "  \"last_update_check\": 0,\n"
            "  \"update_announced\": 5,\n"
            "  \"fast\": true,\n"
            "  \"fast_failures\": 0,\n"
            "  \"fast_skip_until\": 18446744073709551615\n"
            "}");
  EXPECT_FALSE(fs::exists(temp_path()));
  EXPECT_EQ(load_settings(system), settings);
}

// Saving does not merge with the old file. A key that loading skipped is therefore lost at the
// next save, while a known one such as language is carried through Settings.
TEST_F(SettingsFile, SaveReplacesAndUnknownKeysDisappear) {
  write_file(R"({"future": true, "language": "de"})");
  Settings settings = load_settings(system);
  settings.welcomed = true;
  save_settings(settings, system);
  const auto text = read(json_path());
  EXPECT_EQ(text.find("future"), std::string::npos);
  EXPECT_NE(text.find("\"language\": \"de\""), std::string::npos);
  EXPECT_EQ(load_settings(system), settings);
}

TEST_F(SettingsFile, FailedRenameLeavesTheTemporaryFile) {
  // A folder where the file should be makes the replacing rename fail.
  fs::create_directories(json_path() / "inside");
  save_settings(defaults(), system);
  EXPECT_TRUE(fs::is_directory(json_path() / "inside"));
  // The temporary file already holds the complete text, which shows that writing it comes before
  // the rename. The folder in the way stays untouched.
  EXPECT_EQ(read(temp_path()), *settings_text(defaults()));
}

TEST_F(SettingsFile, LeftoverTemporaryFileIsIgnored) {
  write_file(R"({"welcomed": true})");
  std::ofstream(temp_path(), std::ios::binary) << R"({"welcomed": false, "fast": false})";
  auto expected = defaults();
  expected.welcomed = true;
  EXPECT_EQ(load_settings(system), expected);
}

TEST_F(SettingsFile, NothingWrittenWithoutAUtf8Form) {
  Settings settings = defaults();
  // Each branch builds a path with no UTF-8 form: a lone surrogate where paths are wide, the byte
  // 0xFF where they are narrow. This is not a template, so both branches must compile on every
  // platform; fs::path accepts either kind of string.
  if constexpr (std::is_same_v<fs::path::value_type, wchar_t>)
    settings.download_dir = fs::path(std::wstring(L"C:\\in") + wchar_t(0xD800));
  else
    settings.download_dir = fs::path(std::string("/in\xFF"));
  EXPECT_EQ(settings_text(settings), std::nullopt);
  // Neither file may appear, so the text has to be known to exist before the temporary file is
  // opened.
  save_settings(settings, system);
  EXPECT_FALSE(fs::exists(json_path()));
  EXPECT_FALSE(fs::exists(temp_path()));

  settings = defaults();
  // 0xC3 opens a two-byte sequence that never finishes, so the name is refused just like the path
  // above.
  settings.name = "bad \xC3";
  save_settings(settings, system);
  EXPECT_FALSE(fs::exists(json_path()));
}

}  // namespace
}  // namespace quillimar::app
