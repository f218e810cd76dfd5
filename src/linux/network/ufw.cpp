#include "linux/network/ufw.h"

#include <fstream>
#include <sstream>
#include <string>

#include "core/text/utf8.h"

namespace quillimar::linux_desktop::network {

namespace {

std::string_view unquoted(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

}  // namespace

bool ufw_enabled_in(std::string_view settings) {
  bool enabled = false;
  std::istringstream lines{std::string(settings)};
  for (std::string line; std::getline(lines, line);) {
    const std::string_view text = text::trim_white_space(line);
    const std::size_t equals = text.find('=');
    if (text.empty() || text.front() == '#' || equals == std::string_view::npos) continue;
    if (text::trim_white_space(text.substr(0, equals)) != "ENABLED") continue;
    // ufw's start-up script sources the file: the last assignment wins, "yes" exactly.
    enabled = unquoted(text::trim_white_space(text.substr(equals + 1))) == "yes";
  }
  return enabled;
}

bool ufw_active(const std::filesystem::path& settings_file) {
  std::ifstream file(settings_file);
  if (!file) return false;
  std::ostringstream text;
  text << file.rdbuf();
  return ufw_enabled_in(text.str());
}

}  // namespace quillimar::linux_desktop::network
