/*
 * Turns facts about the machine into one line with maker, model, system and program version.
 * system_description reads the facts and picks the Windows or the other form by facts.windows. The
 * describe functions work from their arguments alone, so equal facts give equal lines.
 */
#include "app/log/system_description.h"

#include <charconv>
#include <cstdint>

#include "core/text/utf8.h"
#include "quillimar/build_settings.h"

namespace quillimar::app {

namespace {

std::string pc_part(const sys::MachineFacts& facts) {
  return "pc=\"" + std::string(text::trim_white_space(facts.manufacturer)) + " " +
         std::string(text::trim_white_space(facts.product)) + "\"";
}

// A value of os-release, without its quotes.
std::string os_release_value(std::string_view text, std::string_view key) {
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // The character after the key must be "=", so the key ID passes over "ID_LIKE=debian", and
    // NAME does not match "PRETTY_NAME=".
    if (!line.starts_with(key) || line.substr(key.size(), 1) != "=") continue;
    line = text::trim_white_space(line.substr(key.size() + 1));
    // Quotes go only as a matching pair; the size test keeps a lone quote from counting as both
    // ends.
    if (line.size() >= 2 && (line.front() == '"' || line.front() == '\'') && line.back() == line.front())
      line = line.substr(1, line.size() - 2);
    return std::string(line);
  }
  return {};
}

}  // namespace

std::string describe_windows(const sys::MachineFacts& facts, std::string_view app_version) {
  std::uint64_t build = 0;
  const auto& number = facts.build_number;
  const auto parsed = std::from_chars(number.data(), number.data() + number.size(), build);
  // The whole text has to be a number: 22631 gives "11" and 19045 gives "10", while an empty,
  // mixed or overflowing build number also falls back to "10".
  const bool is_number = !number.empty() && parsed.ec == std::errc() && parsed.ptr == number.data() + number.size();
  const std::string version = is_number && build >= 22000 ? "11" : "10";

  std::string text = pc_part(facts) + " windows=" + version + " (";
  if (!facts.display_version.empty()) text += facts.display_version + ", ";
  text += "build " + facts.build_number + ") app=" + std::string(app_version);
  return text;
}

std::string describe_other_system(const sys::MachineFacts& facts, std::string_view app_version) {
  std::string name = system_name_from_os_release(facts.os_release);
  if (name.empty()) name = "unknown";
  return pc_part(facts) + " linux=" + name + " app=" + std::string(app_version);
}

std::string system_name_from_os_release(std::string_view os_release) {
  std::string name = os_release_value(os_release, "NAME");
  // "Debian GNU/Linux" becomes "Debian"; ID is asked only when this leaves nothing.
  if (const auto space = name.find(' '); space != std::string::npos) name.resize(space);
  if (name.empty()) name = os_release_value(os_release, "ID");
  const std::string version = os_release_value(os_release, "VERSION_ID");
  // A version without a name stands alone, with no leading space. With neither, the result is
  // empty and describe_other_system writes "unknown".
  if (!version.empty()) name += name.empty() ? version : " " + version;
  return name;
}

std::string system_description() {
  const auto facts = sys::read_machine_facts();
  return facts.windows ? describe_windows(facts, build::app_version)
                       : describe_other_system(facts, build::app_version);
}

}  // namespace quillimar::app
