#pragma once
// People's texts for failed Windows calls.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace quillimar::win::wifi {

// The message Windows keeps for an error code (FormatMessage), as it gives it; empty when none.
using WindowsMessage = std::function<std::string(std::uint32_t code)>;

inline constexpr std::uint32_t regdb_class_not_registered = 0x80040154;

// "0x80040154"
std::string hresult_text(std::uint32_t hresult);

// Windows' message without white space at the ends and trailing full stops.
std::string trimmed_windows_message(std::string_view message);

// The user text for a failed Windows call: this PC lacks Wi-Fi Direct, or Windows' message,
// or the error code alone; the code in parentheses after the first two.
std::string describe_windows_error(std::uint32_t hresult, const WindowsMessage& message);

// Windows' message and the code in parentheses, or the code alone (for log lines).
std::string message_and_code(std::uint32_t hresult, const WindowsMessage& message);

}  // namespace quillimar::win::wifi
