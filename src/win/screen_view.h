#pragma once
// The screens of the main window other than Home, as lists of controls the window system
// builds in tab order. A control's text colour follows its id (grey 2000s, red 3000s).
#include <string>
#include <vector>

namespace quillimar::win {

enum class ControlKind {
  text,          // wraps
  path_text,     // one line, shortened in the middle
  edit,          // one line
  message_text,  // several lines, read-only, scrolls
  button,
  default_button,
  checkbox,      // may wrap
  language_list  // drop-down list of the languages' own names
};

enum class FontRole { body, semibold, small };

struct ScreenControl {
  int id = 0;
  ControlKind kind = ControlKind::text;
  FontRole font = FontRole::body;
  std::string text;
  bool shown = true;
  bool enabled = true;
  bool checked = false;
  std::vector<std::string> items;  // language list
  int selected = 0;
  bool operator==(const ScreenControl&) const = default;
};

enum class ScreenKind { settings, messages };

struct ScreenView {
  ScreenKind kind = ScreenKind::settings;
  std::string title;
  std::vector<ScreenControl> controls;
};

// What the person set on the Settings screen's controls.
struct SettingsForm {
  std::string name;
  bool start_at_login = false;
  bool open_folder = false;
  bool fast = false;
  bool auto_update = false;
  int language_item = 0;
};

}  // namespace quillimar::win
