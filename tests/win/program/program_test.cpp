// The real Quillimar.exe under Wine: it starts, shows Home with "Not connected", takes a
// second copy's path (and queues nothing for one that is not there), switches to Settings
// and back, reports that it cannot show a code without Wi-Fi Direct, opens its tray menu from
// the icon's messages and quits from it.
#include "program_driver.h"

namespace {

using namespace quillimar::testing;

TEST(Program, StartsHandsOverOpensItsMenuAndQuits) {
  const std::size_t log_before = log_text().size();
  PROCESS_INFORMATION first = start(L"");
  HWND tray = nullptr, home = nullptr;
  ASSERT_TRUE(wait_until([&] { return (tray = FindWindowW(L"QuillimarTray", nullptr)) != nullptr; }));
  ASSERT_TRUE(wait_until([&] {
    home = FindWindowW(L"QuillimarWindow", L"Quillimar\u2122");
    return home != nullptr && IsWindowVisible(home);
  }));
  HWND panel = FindWindowExW(home, nullptr, L"QuillimarWindow", nullptr);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(text_of(GetDlgItem(panel, 4002)), L"Not connected");
  HWND queue_line = GetDlgItem(panel, 101);
  EXPECT_FALSE(IsWindowVisible(queue_line));

  // A second copy hands its path over and ends; the engine queues it and Home says so.
  PROCESS_INFORMATION second = start(L"C:\\windows\\win.ini");
  EXPECT_TRUE(wait_until([&] { return ended(second.hProcess); }));
  DWORD code = 1;
  GetExitCodeProcess(second.hProcess, &code);
  EXPECT_EQ(code, 0u);
  EXPECT_TRUE(wait_until([&] { return IsWindowVisible(queue_line) != FALSE; }));
  EXPECT_EQ(text_of(queue_line), L"1 file will be sent when a phone connects.");

  // A path that is not there queues nothing, and the log says why.
  PROCESS_INFORMATION third = start(L"C:\\no\\such\\file.txt");
  EXPECT_TRUE(wait_until([&] { return ended(third.hProcess); }));
  EXPECT_TRUE(wait_until([&] { return log_count("Queued nothing: no file or folder found", log_before) == 1; }));
  EXPECT_EQ(text_of(queue_line), L"1 file will be sent when a phone connects.");

  // Home's Settings button puts the Settings screen in the same window; Cancel brings Home back.
  PostMessageW(panel, WM_COMMAND, MAKEWPARAM(32, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(panel, 32)));
  ASSERT_TRUE(wait_until([&] { return text_of(home) == L"Settings"; }));
  HWND settings = FindWindowExW(home, nullptr, L"QuillimarWindow", nullptr);
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(SendMessageW(GetDlgItem(settings, 90), CB_GETCOUNT, 0, 0), 32);
  EXPECT_EQ(SendMessageW(GetDlgItem(settings, 90), CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(text_of(GetDlgItem(settings, 2001)), L"Version 1.0 (5)");
  EXPECT_FALSE(edit_text_of(GetDlgItem(settings, 60)).empty());
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(settings, 93)));
  PostMessageW(settings, WM_COMMAND, MAKEWPARAM(2, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(settings, 2)));
  ASSERT_TRUE(wait_until([&] { return text_of(home) == L"Quillimar\u2122"; }));
  panel = FindWindowExW(home, nullptr, L"QuillimarWindow", nullptr);
  EXPECT_EQ(text_of(GetDlgItem(panel, 4002)), L"Not connected");

  // Show code: Wine has no Wi-Fi Direct, so the QR code screen reports the hosting error, in
  // the log too, and Try again asks once more instead of hanging.
  const auto hosting_errors = [&] { return log_count("QR: couldn't make the network: ", log_before); };
  PostMessageW(panel, WM_COMMAND, MAKEWPARAM(10, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(panel, 10)));
  ASSERT_TRUE(wait_until([&] { return hosting_errors() == 1; }));
  HWND qr = FindWindowExW(home, nullptr, L"QuillimarWindow", nullptr);
  ASSERT_TRUE(wait_until([&] { return IsWindowVisible(GetDlgItem(qr, 3001)) && !text_of(GetDlgItem(qr, 3001)).empty(); }));
  PostMessageW(qr, WM_COMMAND, MAKEWPARAM(41, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(qr, 41)));
  EXPECT_TRUE(wait_until([&] { return hosting_errors() == 2; }));

  // The icon's context-menu message opens the menu; its last item is Quit.
  EXPECT_TRUE(quit_from_tray_menu(tray, first.hProcess));
  if (!ended(first.hProcess)) TerminateProcess(first.hProcess, 1);

  const std::string log = log_text().substr(log_before);
  EXPECT_NE(log.find("---- Quillimar for Windows 1.0 (build 5) started (pc="), std::string::npos) << log;
  EXPECT_NE(log.find(" windows="), std::string::npos) << log;
  // No Wi-Fi under Wine: the adapter line says so rather than nothing.
  EXPECT_NE(log.find("Wi-Fi adapter: "), std::string::npos) << log;
  for (auto* p : {&first, &second, &third}) {
    CloseHandle(p->hProcess);
    CloseHandle(p->hThread);
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc > 1) program_path = wine_path(argv[1]);
  return RUN_ALL_TESTS();
}
