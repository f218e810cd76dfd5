#include "desktop/arguments.h"

#include <cstring>

#include "core/text/utf16.h"
#include "core/text/utf8.h"

namespace quillimar::desktop {

namespace {
constexpr std::string_view code_link_prefix = "quillimar:";

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// UTF-16 to UTF-8 with every lone surrogate replaced by U+FFFD.
std::string replaced_utf8(std::u16string_view units) {
  std::string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    const bool high = c >= 0xD800 && c <= 0xDBFF;
    const bool low_next = i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF;
    if (high && low_next) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    text::append_utf8(out, c);
  }
  return out;
}
}  // namespace

bool has_switch(const std::vector<std::string>& arguments, std::string_view name) {
  for (const auto& argument : arguments)
    if (argument == name) return true;
  return false;
}

bool started_at_login(const std::vector<std::string>& arguments, std::optional<int> activation_kind) {
  return has_switch(arguments, startup_switch) || activation_kind == startup_task_activation;
}

bool is_code_link_argument(std::string_view argument) {
  if (argument.size() < code_link_prefix.size()) return false;
  for (std::size_t i = 0; i < code_link_prefix.size(); ++i)
    if (lower_ascii(argument[i]) != code_link_prefix[i]) return false;
  return true;
}

ArgumentPlan plan_arguments(const std::vector<std::string>& arguments) {
  ArgumentPlan plan;
  for (const auto& argument : arguments) {
    if (argument.starts_with("--")) continue;
    plan.did_something = true;
    if (is_code_link_argument(argument)) {
      plan.code_links.push_back(argument);
    } else {
      plan.paths.push_back(text::path_from_utf8(argument));
    }
  }
  return plan;
}

std::u16string hand_over_text(const std::vector<std::string>& arguments) {
  std::string joined;
  for (const auto& argument : arguments) {
    if (!joined.empty()) joined += '\n';
    joined += argument;
  }
  return text::utf16_from_utf8(text::replace_invalid_utf8(joined)).value_or(std::u16string());
}

std::vector<std::string> read_hand_over(const void* data, std::size_t bytes) {
  std::u16string units(bytes / 2, u'\0');
  if (!units.empty()) std::memcpy(units.data(), data, units.size() * 2);
  const std::string text = replaced_utf8(units);
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

}  // namespace quillimar::desktop
