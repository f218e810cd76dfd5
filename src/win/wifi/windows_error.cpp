#include "win/wifi/windows_error.h"

#include <cstdio>

#include "core/i18n/i18n.h"
#include "core/text/utf8.h"

namespace quillimar::win::wifi {

std::string hresult_text(std::uint32_t hresult) {
  // "0x", eight digits and the NUL take 11 of the 16 bytes.
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hresult));
  return text;
}

std::string trimmed_windows_message(std::string_view message) {
  // White space goes first, or a line break after the full stop would hide it: "Denied.\r\n"
  // becomes "Denied".
  std::string_view trimmed = text::trim_white_space(message);
  while (!trimmed.empty() && trimmed.back() == '.') trimmed.remove_suffix(1);
  return std::string(trimmed);
}

std::string describe_windows_error(std::uint32_t hresult, const WindowsMessage& message) {
  const std::string code = hresult_text(hresult);
  // Decided before the message source is asked, so this code gets our own text whatever Windows
  // says.
  if (hresult == regdb_class_not_registered)
    return std::string(i18n::text_for("win_wifi_direct_unavailable")) + " (" + code + ")";
  const std::string description = message ? trimmed_windows_message(message(hresult)) : std::string();
  if (description.empty()) return i18n::filled_text_for("win_error_code", {{"code", code}});
  return description + " (" + code + ")";
}

std::string message_and_code(std::uint32_t hresult, const WindowsMessage& message) {
  const std::string description = message ? trimmed_windows_message(message(hresult)) : std::string();
  if (description.empty()) return hresult_text(hresult);
  return description + " (" + hresult_text(hresult) + ")";
}

}  // namespace quillimar::win::wifi
