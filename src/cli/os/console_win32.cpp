#include <windows.h>
#include <shellapi.h>

#include <iostream>

#include "cli/os/console.h"
#include "core/text/utf16.h"

namespace quillimar::cli {

namespace {

bool input_is_console() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

}  // namespace

void prepare_console() {
  // The console otherwise reads our bytes in the OEM code page.
  SetConsoleOutputCP(CP_UTF8);
}

bool error_output_is_terminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

// argv holds the arguments in the ANSI code page, which loses what it cannot spell.
std::vector<std::string> utf8_arguments(int, char**) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  if (wide == nullptr) return args;
  for (int i = 1; i < count; ++i)
    args.push_back(text::utf8_from_utf16_lossy(std::u16string_view(reinterpret_cast<const char16_t*>(wide[i]))));
  LocalFree(wide);
  return args;
}

// Typed at a console the line comes as UTF-16; piped in, as the bytes the writer chose (UTF-8).
bool read_typed_line(std::string& line) {
  if (!input_is_console()) {
    if (!std::getline(std::cin, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }
  std::u16string typed;
  for (;;) {
    wchar_t buffer[256];
    DWORD read = 0;
    if (!ReadConsoleW(GetStdHandle(STD_INPUT_HANDLE), buffer, 256, &read, nullptr) || read == 0) {
      if (typed.empty()) return false;
      break;
    }
    typed.append(reinterpret_cast<const char16_t*>(buffer), read);
    if (typed.back() == u'\n') break;
  }
  while (!typed.empty() && (typed.back() == u'\n' || typed.back() == u'\r')) typed.pop_back();
  line = text::utf8_from_utf16_lossy(typed);
  return true;
}

}  // namespace quillimar::cli
