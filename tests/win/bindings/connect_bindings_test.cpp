// The connect screens' Windows bindings, run for real (under Wine in the cross build): the
// picture reader, the camera, start at sign-in in the registry, and the firewall.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "core/i18n/i18n.h"
#include "core/text/utf16.h"
#include "desktop/screens/connect_actions.h"
#include "desktop/ids.h"
#include "win/os/connect_system_win32.h"
#include "win/os/firewall_win32.h"
#include "win/os/own_program.h"
#include "win/os/sign_in_start_win32.h"
#include "desktop/ui/ui_fixture.h"

namespace quillimar::testing {
namespace {

namespace id = desktop::connect_ids;

// The pictures were made on the build machine; Wine shows its root as drive Z:.
std::filesystem::path picture(const char* name) {
  // The path macro has to be a string literal, because the compiler joins it to "Z:" here. It also
  // has to start at the root: "Z:" followed by a relative path would mean a place under that
  // drive's current folder.
  return std::filesystem::path("Z:" QUILLIMAR_PICTURES) / name;
}

// Reads the whole file byte for byte, so a newline at the end of link.txt would become part of the
// link the tests expect. A file that can't be opened gives an empty string.
std::string drawn_link() {
  std::ifstream file(picture("link.txt"), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Handles camera news until done() or the limit: the threads answer in their own time.
class ConnectBindings : public UiFixture {
 protected:
  // Set before the test body runs, so the first event a test sends already meets the Windows
  // system.
  ConnectBindings() { state.connect.system = win::os::windows_connect_system(); }

  template <typename Done>
  bool pump_until(Done done, std::chrono::seconds limit = std::chrono::seconds(120)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      handle(desktop::ui_event::CameraNews{});
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // Keeps only the texts of UseCode commands; other commands that the same call of commands()
  // returns are left out.
  std::vector<std::string> used_codes() {
    std::vector<std::string> out;
    for (auto& c : commands())
      if (auto* use = std::get_if<engine::command::UseCode>(&c)) out.push_back(use->text);
    return out;
  }

  void pick(const std::filesystem::path& path) {
    handle(desktop::ui_event::Picked{desktop::PickKind::picture, {path}});
  }
};

TEST_F(ConnectBindings, ACodeLinkInAPngOrJpegReachesTheEngine) {
  for (const char* name : {"code.png", "code.jpg", "dark_mode.png", "small_code.jpg"}) {
    handle(desktop::ui_event::Command{RecordingToolkit::main, desktop::ids::scan});
    pick(picture(name));
    std::vector<std::string> used;
    ASSERT_TRUE(pump_until([&] {
      for (auto& code : used_codes()) used.push_back(code);
      return !used.empty();
    })) << name << ": " << toolkit.text_of(id::problem);
    EXPECT_EQ(used, std::vector<std::string>{drawn_link()}) << name;
    handle(desktop::ui_event::Command{RecordingToolkit::main, id::close});
  }
}

TEST_F(ConnectBindings, PicturesWithoutAReadableCodeAreAnsweredAsSuch) {
  handle(desktop::ui_event::Command{RecordingToolkit::main, desktop::ids::scan});
  for (const char* name : {"no_code.png", "truncated.png", "empty.png", "huge.png", "missing.png"}) {
    EXPECT_EQ(std::filesystem::exists(picture(name)), std::string_view(name) != "missing.png") << name;
    toolkit.screen.at(id::problem).text.clear();
    pick(picture(name));
    EXPECT_TRUE(pump_until([&] { return !toolkit.text_of(id::problem).empty(); })) << name;
    EXPECT_EQ(toolkit.text_of(id::problem), "There's no Quillimar code in that picture.") << name;
  }
  EXPECT_TRUE(used_codes().empty());
}

TEST_F(ConnectBindings, WithoutACameraTheScanScreenSaysSo) {
  handle(desktop::ui_event::Command{RecordingToolkit::main, desktop::ids::scan});
  ASSERT_TRUE(pump_until([&] { return toolkit.shown(id::retry_camera); }));
  EXPECT_EQ(toolkit.picture_text, "No camera found.");
}

// Takes the command line by value because CreateProcessW may write into the buffer it is given. A
// program that can't be started gives 0xFFFFFFFF, which no caller can mistake for the success code
// 0.
DWORD run_and_wait(std::wstring command_line) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                      &startup, &process))
    return static_cast<DWORD>(-1);
  // Waits a minute at most. A program still running then gives 259 (STILL_ACTIVE) as its exit
  // code, so running out of time isn't taken for success either.
  WaitForSingleObject(process.hProcess, 60'000);
  DWORD code = static_cast<DWORD>(-1);
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return code;
}

// Asks reg.exe rather than the tested code, so the registry is checked independently. It exits
// with 0 only when the value was found.
bool run_value_listed() {
  return run_and_wait(L"reg.exe query HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run /v Quillimar") == 0;
}

TEST(SignInStart, SetAndClearedShowInTheRegistry) {
  const auto system = win::os::windows_startup_system();
  const auto describe = [](std::uint32_t code) { return std::to_string(code); };
  const std::string program = text::path_text(win::os::own_program_path());
  ASSERT_EQ(desktop::sign_in::set_startup(*system, false, true, program, describe), std::nullopt);
  EXPECT_TRUE(desktop::sign_in::startup_enabled(*system, false));
  EXPECT_TRUE(run_value_listed());
  ASSERT_EQ(desktop::sign_in::set_startup(*system, false, false, program, describe), std::nullopt);
  EXPECT_FALSE(desktop::sign_in::startup_enabled(*system, false));
  EXPECT_FALSE(run_value_listed());
}

TEST(Firewall, TheCheckAndTheChangeAnswer) {
  auto check = std::async(std::launch::async, [] { return win::os::check_firewall_now(); });
  ASSERT_EQ(check.wait_for(std::chrono::seconds(120)), std::future_status::ready);
  const auto state = check.get();
  if (state.kind == desktop::firewall::StateKind::undetermined) {
    EXPECT_FALSE(state.error.empty());
  }

  std::vector<std::string> logs;
  auto change = std::async(std::launch::async, [&] {
    return win::os::change_firewall([&](std::string line) { logs.push_back(std::move(line)); });
  });
  ASSERT_EQ(change.wait_for(std::chrono::seconds(120)), std::future_status::ready);
  const int code = change.get();
  EXPECT_TRUE(code == desktop::firewall::exit_changed || code == desktop::firewall::exit_not_changed) << code;
  EXPECT_EQ(logs.size(), 1u);
}

}  // namespace
}  // namespace quillimar::testing
