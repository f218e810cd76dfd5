#include "app/util/folders.h"

#include <algorithm>

#include "core/text/utf8.h"
#include "core/text/utf16.h"

namespace quillimar::app {

namespace {

// Treats a variable that is set but empty like one that is not set, so that the next source gets
// its turn.
std::optional<std::string> non_empty(std::optional<std::string> value) {
  if (value && value->empty()) return std::nullopt;
  return value;
}

// The temporary folder is the last resort under both sets of rules, so there is always a path to
// return.
std::filesystem::path data_home(FolderSystem& system) {
  if (system.windows_rules()) {
    if (auto folder = system.known_folder(KnownFolder::local_app_data)) return *folder;
    if (auto variable = non_empty(system.environment("LOCALAPPDATA"))) return text::path_from_utf8(*variable);
    return system.temp_folder();
  }
  // Relative XDG values are to be ignored.
  if (auto variable = non_empty(system.environment("XDG_DATA_HOME"));
      variable && text::path_from_utf8(*variable).is_absolute())
    return text::path_from_utf8(*variable);
  if (auto home = non_empty(system.environment("HOME"))) return text::path_from_utf8(*home) / ".local" / "share";
  return system.temp_folder();
}

// The first occurrence keeps its place, which matters because the list is in order of preference.
void add_unique(std::vector<std::string>& list, std::string tag) {
  if (std::find(list.begin(), list.end(), tag) == list.end()) list.push_back(std::move(tag));
}

}  // namespace

std::optional<std::filesystem::path> xdg_config_home(FolderSystem& system) {
  // Relative XDG values are to be ignored.
  if (auto variable = non_empty(system.environment("XDG_CONFIG_HOME"));
      variable && text::path_from_utf8(*variable).is_absolute())
    return text::path_from_utf8(*variable);
  if (auto home = non_empty(system.environment("HOME"))) return text::path_from_utf8(*home) / ".config";
  return std::nullopt;
}

// The error_code form reports failure through the result instead of throwing.
bool FolderSystem::create_folders(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  return !error;
}

std::filesystem::path data_folder(FolderSystem& system) {
  const auto folder = data_home(system) / text::path_from_utf8(data_folder_name);
  system.create_folders(folder);
  return folder;
}

std::string default_pc_name(FolderSystem& system) {
  if (auto name = non_empty(system.host_name())) return *name;
  if (auto variable = non_empty(system.environment(system.windows_rules() ? "COMPUTERNAME" : "HOSTNAME")))
    return *variable;
  return std::string(fallback_pc_name);
}

std::filesystem::path default_download_folder(FolderSystem& system) {
  if (auto folder = system.known_folder(KnownFolder::downloads)) return *folder;
  if (system.windows_rules()) {
    if (auto profile = system.environment("USERPROFILE")) return text::path_from_utf8(*profile) / "Downloads";
    return text::path_from_utf8("C:\\");
  }
  if (auto home = non_empty(system.environment("HOME"))) return text::path_from_utf8(*home) / "Downloads";
  return system.temp_folder();
}

std::vector<std::string> preferred_ui_languages(FolderSystem& system) {
  if (system.windows_rules()) return system.ui_languages();
  // gettext's order: the LANGUAGE list, then the first locale variable that is set; under
  // the C locale (or none) LANGUAGE is ignored.
  std::optional<std::string> locale;
  // The first non-empty variable decides even if it names no language: with LC_ALL=C and
  // LANG=de_DE the result is empty, because LANG is never looked at.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if ((locale = non_empty(system.environment(name)))) break;
  const auto locale_tag = locale ? language_tag_from_locale(*locale) : std::nullopt;
  if (!locale_tag) return {};
  std::vector<std::string> tags;
  if (auto list = system.environment("LANGUAGE")) {
    std::string_view rest = *list;
    while (!rest.empty()) {
      // With LANG=de_DE.UTF-8 and LANGUAGE=fr::de_DE the pieces are "fr", "" and "de_DE". The
      // empty one gives no tag, and the locale's own de-DE is already present at the end, so the
      // result is fr, de-DE.
      const auto colon = rest.find(':');
      if (auto tag = language_tag_from_locale(rest.substr(0, colon))) add_unique(tags, *tag);
      rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    }
  }
  // The locale itself comes last, as the fallback behind the LANGUAGE list.
  add_unique(tags, *locale_tag);
  return tags;
}

std::vector<std::string> split_zero_separated(std::u16string_view list) {
  std::vector<std::string> names;
  while (!list.empty()) {
    const auto zero = list.find(u'\0');
    const auto piece = list.substr(0, zero);
    if (!piece.empty())
      if (auto name = text::utf8_from_utf16(piece)) names.push_back(std::move(*name));
    // A last piece without a closing zero is still taken; the loop must stop here because there is
    // no zero to step over.
    if (zero == std::u16string_view::npos) break;
    list.remove_prefix(zero + 1);
  }
  return names;
}

// Goes through all lines, so a later usable entry replaces an earlier one. Lines that are
// unquoted, or neither absolute nor based on $HOME, are passed over and leave the earlier result
// standing.
std::optional<std::filesystem::path> xdg_download_dir(std::string_view user_dirs, std::string_view home) {
  std::optional<std::filesystem::path> found;
  while (!user_dirs.empty()) {
    const auto end = user_dirs.find('\n');
    std::string_view line = text::trim_white_space(user_dirs.substr(0, end));
    user_dirs = end == std::string_view::npos ? std::string_view{} : user_dirs.substr(end + 1);
    if (!line.starts_with("XDG_DOWNLOAD_DIR=")) continue;
    // 17 is the length of "XDG_DOWNLOAD_DIR=".
    line.remove_prefix(17);
    if (line.size() < 2 || line.front() != '"' || line.back() != '"') continue;
    line = line.substr(1, line.size() - 2);
    std::string value;
    if (line.starts_with("$HOME")) {
      if (home.empty()) continue;
      // 5 is the length of "$HOME"; the rest of the line keeps its leading slash.
      value = std::string(home) + std::string(line.substr(5));
    } else if (line.starts_with('/')) {
      value = std::string(line);
    } else {
      continue;
    }
    while (value.size() > 1 && value.back() == '/') value.pop_back();
    std::string home_text(home);
    while (home_text.size() > 1 && home_text.back() == '/') home_text.pop_back();
    // Trailing slashes are gone from both sides, so "$HOME/" with home "/home/u" compares equal
    // and clears what an earlier line had set.
    found = value == home_text ? std::nullopt : std::optional(text::path_from_utf8(value));
  }
  return found;
}

std::optional<std::string> language_tag_from_locale(std::string_view locale) {
  // Cuts at whichever of the encoding or modifier marks comes first: "sr_RS@latin" becomes
  // "sr-RS", and "C.UTF-8" is recognised as "C".
  locale = locale.substr(0, locale.find_first_of(".@"));
  if (locale.empty() || locale == "C" || locale == "POSIX") return std::nullopt;
  std::string tag(locale);
  std::replace(tag.begin(), tag.end(), '_', '-');
  return tag;
}

}  // namespace quillimar::app
