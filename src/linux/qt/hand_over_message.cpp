#include "linux/qt/hand_over_message.h"

namespace quillimar::linux_qt {

std::string hand_over_message(const std::vector<std::string>& arguments) {
  std::string message;
  for (const std::string& argument : arguments) {
    message += argument;
    message += '\0';
  }
  return message;
}

std::optional<std::vector<std::string>> read_hand_over_message(std::string_view message) {
  if (message.size() > longest_hand_over) return std::nullopt;
  std::vector<std::string> arguments;
  for (std::size_t end; (end = message.find('\0')) != std::string_view::npos; message.remove_prefix(end + 1))
    if (end > 0) arguments.emplace_back(message.substr(0, end));
  return arguments;
}

}  // namespace quillimar::linux_qt
