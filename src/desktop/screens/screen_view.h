#pragma once
// The screens of the main window other than Home, as lists of controls the window system
// builds in tab order and lays out by the screen's kind. A control's text colour follows its
// id (grey 2000s, red 3000s).
#include <optional>
#include <string>
#include <vector>

namespace quillimar::desktop {

enum class ControlKind {
  text,          // wraps
  centred_text,  // wraps, centred
  path_text,     // one line, shortened in the middle
  edit,          // one line
  code_box,      // one line, centred, upper case, for a typed code
  message_text,  // several lines, read-only, scrolls
  button,
  default_button,
  checkbox,       // may wrap
  language_list,  // drop-down list of the languages' own names
  picture         // an image, or a text in its place
};

enum class FontRole { body, semibold, heading, small, title };

struct ScreenControl {
  int id = 0;
  ControlKind kind = ControlKind::text;
  FontRole font = FontRole::body;
  std::string text;  // a picture's: the text shown until there is an image
  bool shown = true;
  bool enabled = true;
  bool checked = false;
  std::vector<std::string> items;  // language list
  int selected = 0;
  bool operator==(const ScreenControl&) const = default;
};

ScreenControl control(int id, ControlKind kind, FontRole font, std::string text, bool shown);

enum class ScreenKind { qr_code, scan, settings, messages };

struct ScreenView {
  ScreenKind kind = ScreenKind::settings;
  std::string title;
  std::vector<ScreenControl> controls;
};

// A change to one control of the shown screen: what is set changes, the rest stays.
struct ControlChange {
  explicit ControlChange(int control) : id(control) {}
  ControlChange& with_text(std::string value) {
    text = std::move(value);
    return *this;
  }
  ControlChange& with_shown(bool value) {
    shown = value;
    return *this;
  }
  ControlChange& with_enabled(bool value) {
    enabled = value;
    return *this;
  }
  ControlChange& with_checked(bool value) {
    checked = value;
    return *this;
  }
  ControlChange& with_selected(int value) {
    selected = value;
    return *this;
  }
  bool operator==(const ControlChange&) const = default;

  int id;
  std::optional<std::string> text;
  std::optional<bool> shown;
  std::optional<bool> enabled;
  std::optional<bool> checked;
  std::optional<int> selected;
};

// Everything a control shows, as a change.
ControlChange whole(const ScreenControl& control);
std::vector<ControlChange> whole(const std::vector<ScreenControl>& controls);

// What the person set on the Settings screen's controls.
struct SettingsForm {
  std::string name;
  bool start_at_login = false;
  bool open_folder = false;
  bool fast = false;
  bool auto_update = false;
  int language_item = 0;
};

}  // namespace quillimar::desktop
