#pragma once
// Starting and watching the real Quillimar.exe from a test program in the same Wine session.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/wait_until.h"
#include "win/os/windows.h"

namespace quillimar::testing {

// Quillimar.exe, as Wine sees it.
inline std::wstring program_path;

// A Linux path of the cross build, seen through Wine's Z: drive.
inline std::wstring wine_path(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return L"Z:" + std::wstring(path.begin(), path.end());
}

inline PROCESS_INFORMATION start(const std::wstring& arguments) {
  std::wstring line = L"\"" + program_path + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  EXPECT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
  return process;
}

inline std::wstring text_of(HWND window) {
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  return text;
}

// An edit control keeps no window caption: its text is asked for.
inline std::wstring edit_text_of(HWND edit) {
  wchar_t text[2048] = {};
  SendMessageW(edit, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text));
  return text;
}

inline std::string log_text() {
  wchar_t folder[MAX_PATH] = {};
  GetEnvironmentVariableW(L"LOCALAPPDATA", folder, MAX_PATH);
  std::ifstream file(std::filesystem::path(std::wstring(folder) + L"\\Quillimar\\Quillimar log.txt"), std::ios::binary);
  std::stringstream all;
  all << file.rdbuf();
  return all.str();
}

inline bool ended(HANDLE process) { return WaitForSingleObject(process, 0) == WAIT_OBJECT_0; }

// How often the log has a line with this text since it was `from` bytes long.
inline std::size_t log_count(std::string_view part, std::size_t from) {
  const std::string log = log_text().substr(from);
  std::size_t count = 0;
  for (auto at = log.find(part); at != std::string::npos; at = log.find(part, at + 1)) ++count;
  return count;
}

// The tray menu's last item, Quit, chosen with the keys; true when the program then ended.
inline bool quit_from_tray_menu(HWND tray, HANDLE process) {
  PostMessageW(tray, WM_APP + 2, MAKEWPARAM(600, 500), WM_CONTEXTMENU);
  HWND menu = nullptr;
  if (!wait_until([&] { return (menu = FindWindowW(L"#32768", nullptr)) != nullptr && IsWindowVisible(menu); }))
    return false;
  PostMessageW(menu, WM_KEYDOWN, VK_UP, 0);
  PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
  // Quit waits for the engine at most 8 s.
  return wait_until([&] { return ended(process); }, std::chrono::seconds(20));
}

}  // namespace quillimar::testing
