#pragma once
// The Settings screen: built from the saved settings, nothing applied until Save.
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "desktop/ui_state.h"

namespace quillimar::desktop {

namespace settings_ids {
inline constexpr int save = 1;
inline constexpr int cancel = 2;
inline constexpr int name = 60;
inline constexpr int change_folder = 61;
inline constexpr int start_at_login = 62;
inline constexpr int open_folder = 63;
inline constexpr int privacy = 64;
inline constexpr int log_file = 65;
inline constexpr int language = 90;
inline constexpr int auto_update = 92;
inline constexpr int update_button = 93;
inline constexpr int fast = 94;
inline constexpr int folder = 101;
inline constexpr int version = 2001;
inline constexpr int update_status = 2002;
inline constexpr int refused = 3001;
inline constexpr int name_label = 4001;
inline constexpr int folder_label = 4002;
inline constexpr int language_label = 4003;
}  // namespace settings_ids

inline constexpr std::size_t longest_name = 40;  // characters

// The language the system prefers that the catalogue knows; "en" when none.
std::string system_language_tag(std::span<const std::string> preferred);

// Every control in creation order, which is the tab order: the reading order of the layout.
// folder is the one shown (the pending one).
std::vector<ScreenControl> settings_controls(const UiState& state, const std::filesystem::path& folder);

// Brings a shown Settings screen to the front, or builds it.
void open_settings(UiState& state, Toolkit& toolkit, bool drop_down_languages);
AfterAction settings_command(UiState& state, Toolkit& toolkit, int id);
void settings_folder_picked(UiState& state, Toolkit& toolkit, const std::vector<std::filesystem::path>& paths);
// The update status and button, while the screen is shown.
void refresh_update_area(UiState& state, Toolkit& toolkit);

}  // namespace quillimar::desktop
