#pragma once
// Where the program keeps its files, which name and download folder it offers before the
// person chooses any, and which languages the system prefers. The rules and fallbacks are
// here; the system's answers come through FolderSystem, so they can be faked in tests.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillimar::app {

enum class KnownFolder { local_app_data, downloads };

// The operating system's raw answers. Each may be missing.
class FolderSystem {
 public:
  virtual ~FolderSystem() = default;
  // Windows' rules (known folders, LOCALAPPDATA, COMPUTERNAME, USERPROFILE) or the XDG rules
  // of the console edition elsewhere.
  virtual bool windows_rules() const = 0;
  // Windows: the known-folder service. Elsewhere: the XDG user folder for downloads.
  virtual std::optional<std::filesystem::path> known_folder(KnownFolder which) = 0;
  // Nothing when unset or not valid text.
  virtual std::optional<std::string> environment(std::string_view name) = 0;
  virtual std::filesystem::path temp_folder() = 0;
  // The computer's host name; nothing when it cannot be read or is not valid text.
  virtual std::optional<std::string> host_name() = 0;
  // Windows: the user's preferred UI languages, best first. Unused elsewhere.
  virtual std::vector<std::string> ui_languages() = 0;
  // Creates the folder with any missing parents; false when it could not.
  virtual bool create_folders(const std::filesystem::path& folder);
};

// This system's answers.
FolderSystem& system_folders();

inline constexpr std::string_view data_folder_name = "Quillimar";
inline constexpr std::string_view fallback_pc_name = "This PC";

// "Quillimar" in the local application data folder, created when missing (a failure is
// ignored). Worked out anew on every call.
std::filesystem::path data_folder(FolderSystem& system = system_folders());
std::string default_pc_name(FolderSystem& system = system_folders());
std::filesystem::path default_download_folder(FolderSystem& system = system_folders());
// Language tags such as "en-US", best first; possibly empty.
std::vector<std::string> preferred_ui_languages(FolderSystem& system = system_folders());

// Names kept one after another, each ended by a zero unit (Windows' multi-string form);
// empty pieces are skipped, a piece without a UTF-8 form too.
std::vector<std::string> split_zero_separated(std::u16string_view list);

// $XDG_CONFIG_HOME when absolute, else ~/.config; nothing without either (XDG rules).
std::optional<std::filesystem::path> xdg_config_home(FolderSystem& system);

// XDG_DOWNLOAD_DIR from the text of user-dirs.dirs, with "$HOME" expanded; nothing when
// the file does not name one or names the home folder itself.
std::optional<std::filesystem::path> xdg_download_dir(std::string_view user_dirs, std::string_view home);

// "fr_FR.UTF-8@euro" → "fr-FR"; nothing for "C", "POSIX" and empty values.
std::optional<std::string> language_tag_from_locale(std::string_view locale);

}  // namespace quillimar::app
