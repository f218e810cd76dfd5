// The real Quillimar.exe driven by the keyboard alone: Tab, Enter and Esc reach every screen
// and come back, Enter presses the focused button, and Settings is tabbed in reading order.
#include <algorithm>
#include <vector>

#include "program_driver.h"

namespace {

using namespace quillimar::testing;

class Keyboard : public ::testing::Test {
 protected:
  void SetUp() override {
    log_before = log_text().size();
    process = start(L"");
    ASSERT_TRUE(wait_until([&] { return (tray = FindWindowW(L"QuillimarTray", nullptr)) != nullptr; }));
    ASSERT_TRUE(wait_until([&] {
      main = FindWindowW(L"QuillimarWindow", L"Quillimar\u2122");
      return main != nullptr && IsWindowVisible(main);
    }));
  }
  void TearDown() override {
    if (tray != nullptr) EXPECT_TRUE(quit_from_tray_menu(tray, process.hProcess));
    if (!ended(process.hProcess)) TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  }

  HWND panel() const { return FindWindowExW(main, nullptr, L"QuillimarWindow", nullptr); }
  HWND focus() const {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(main, nullptr), &info);
    return info.hwndFocus;
  }
  int focused_id() const { return focus() == nullptr ? 0 : GetDlgCtrlID(focus()); }
  // A key as the keyboard gives it to the window with the focus.
  void press(UINT key) const {
    HWND to = focus() != nullptr ? focus() : main;
    PostMessageW(to, WM_KEYDOWN, key, 1);
    PostMessageW(to, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001));
  }
  bool focus_on(int id) const {
    return wait_until([&] { return focused_id() == id && GetParent(focus()) == panel(); }, std::chrono::seconds(10));
  }
  bool titled(const std::wstring& title) const {
    return wait_until([&] { return text_of(main) == title; });
  }
  // Tab from the focused control until it comes back, as control ids.
  std::vector<int> tab_round() const {
    const HWND first = focus();
    std::vector<int> ids{GetDlgCtrlID(first)};
    for (int i = 0; i < 30; ++i) {
      const HWND before = focus();
      press(VK_TAB);
      if (!wait_until([&] { return focus() != before; }, std::chrono::seconds(10))) break;
      if (focus() == first) break;
      ids.push_back(GetDlgCtrlID(focus()));
    }
    return ids;
  }
  // The panel's visible tab stops from top to bottom, and along a row from the left.
  std::vector<int> reading_order() const {
    std::vector<std::pair<RECT, int>> stops;
    for (HWND c = GetWindow(panel(), GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
      const LONG style = GetWindowLongW(c, GWL_STYLE);
      if (!(style & WS_TABSTOP) || !IsWindowVisible(c) || !IsWindowEnabled(c)) continue;
      RECT r{};
      GetWindowRect(c, &r);
      stops.emplace_back(r, GetDlgCtrlID(c));
    }
    std::sort(stops.begin(), stops.end(), [](const auto& a, const auto& b) {
      return std::pair(a.first.top, a.first.left) < std::pair(b.first.top, b.first.left);
    });
    std::vector<int> ids;
    for (const auto& s : stops) ids.push_back(s.second);
    return ids;
  }

  std::size_t log_before = 0;
  PROCESS_INFORMATION process{};
  HWND tray = nullptr, main = nullptr;
};

constexpr int show_code = 10, scan = 11, settings = 32;
constexpr int close = 2, retry_camera = 55, problem = 3001, language_list = 90;

TEST_F(Keyboard, HomeSettingsAndBackWithKeysAlone) {
  ASSERT_TRUE(focus_on(show_code));
  press(VK_TAB);
  ASSERT_TRUE(focus_on(scan));
  press(VK_TAB);
  ASSERT_TRUE(focus_on(settings));
  press(VK_RETURN);
  ASSERT_TRUE(titled(L"Settings"));
  ASSERT_TRUE(focus_on(language_list));
  const std::vector<int> order = tab_round();
  EXPECT_EQ(order, reading_order());
  EXPECT_GE(order.size(), 10u);

  // Esc leaves Settings; Home has the focus on its first button.
  press(VK_ESCAPE);
  ASSERT_TRUE(titled(L"Quillimar\u2122"));
  EXPECT_TRUE(focus_on(show_code));

  // Enter on the language list saves (the default button) and leaves the same way.
  press(VK_TAB);
  press(VK_TAB);
  ASSERT_TRUE(focus_on(settings));
  press(VK_RETURN);
  ASSERT_TRUE(titled(L"Settings"));
  ASSERT_TRUE(focus_on(language_list));
  press(VK_RETURN);
  ASSERT_TRUE(titled(L"Quillimar\u2122"));
  EXPECT_TRUE(focus_on(show_code));
}

TEST_F(Keyboard, EnterPressesTheFocusedButtonOnTheConnectScreens) {
  // Scan: Wine has no camera; Enter on "Try the camera again" tries it again.
  ASSERT_TRUE(focus_on(show_code));
  press(VK_TAB);
  ASSERT_TRUE(focus_on(scan));
  press(VK_RETURN);
  ASSERT_TRUE(wait_until([&] { return log_count("Camera: ", log_before) == 1; }));
  ASSERT_TRUE(wait_until([&] { return IsWindowVisible(GetDlgItem(panel(), retry_camera)) != FALSE; }));
  for (int i = 0; i < 8 && focused_id() != retry_camera; ++i) {
    const HWND before = focus();
    press(VK_TAB);
    wait_until([&] { return focus() != before; }, std::chrono::seconds(10));
  }
  ASSERT_EQ(focused_id(), retry_camera);
  press(VK_RETURN);
  EXPECT_TRUE(wait_until([&] { return log_count("Camera: ", log_before) == 2; }));
  press(VK_ESCAPE);
  ASSERT_TRUE(titled(L"Quillimar\u2122"));

  // QR code: no Wi-Fi Direct under Wine; after the failure Enter on the focused Close leaves.
  ASSERT_TRUE(focus_on(show_code));
  press(VK_RETURN);
  ASSERT_TRUE(wait_until([&] { return IsWindowVisible(GetDlgItem(panel(), problem)) != FALSE; }));
  ASSERT_TRUE(focus_on(close));
  press(VK_RETURN);
  ASSERT_TRUE(titled(L"Quillimar\u2122"));
  EXPECT_TRUE(focus_on(show_code));
}

}  // namespace
