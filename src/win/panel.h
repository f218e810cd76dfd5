#pragma once
// What a screen built from a control list asks of the main window: its controls, their fonts,
// and which layout places them.
#include <string>

namespace quillimar::win {

enum class PanelControlKind { text, centred_text, button, picture, code_box };
enum class FontKind { body, semibold, heading, small, title };

struct ControlSetup {
  int id = 0;
  PanelControlKind kind = PanelControlKind::text;
  FontKind font = FontKind::body;
  std::string text;
  bool shown = true;
};

enum class PanelLayout { qr_code, scan };

}  // namespace quillimar::win
