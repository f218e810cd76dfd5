#pragma once
// Everything the program remembers between runs, kept as "settings.json" in the data
// folder. A file that cannot be read as a whole gives the defaults, never a mix.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/util/folders.h"

namespace quillimar::app {

inline constexpr std::string_view settings_file_name = "settings.json";
inline constexpr std::string_view settings_temp_file_name = "settings.tmp";

// Fields in the order of the keys in the file.
struct Settings {
  std::string name;
  std::filesystem::path download_dir;
  bool open_folder_on_receive = false;
  bool welcomed = false;
  std::optional<std::string> language;  // none: follow the system's preferred languages
  bool auto_update = true;
  std::uint64_t last_update_check = 0;
  std::uint32_t update_announced = 0;
  bool fast = true;
  std::uint32_t fast_failures = 0;
  std::uint64_t fast_skip_until = 0;

  bool operator==(const Settings&) const = default;
};

Settings default_settings(FolderSystem& system = system_folders());

// Reads the file's text over a copy of `into`; false, and `into` untouched, when the text is
// rejected as a whole (malformed, trailing data, a byte-order mark, a key twice, a wrong type,
// a negative, fractional, exponent or too wide number).
bool read_settings_text(std::string_view text, Settings& into);

// The file's exact text; nothing when a text field has no UTF-8 form.
std::optional<std::string> settings_text(const Settings& settings);

// Never fails: whatever goes wrong gives the defaults. An empty name (after trimming) or
// download folder becomes the default one.
Settings load_settings(FolderSystem& system = system_folders());

// Writes settings.tmp, then replaces "settings.json" with it. Failures are dropped silently;
// nothing is written when the record cannot be written in full.
void save_settings(const Settings& settings, FolderSystem& system = system_folders());

}  // namespace quillimar::app
