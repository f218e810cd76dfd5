#include "desktop/screens/screen_view.h"

namespace quillimar::desktop {

ScreenControl control(int id, ControlKind kind, FontRole font, std::string text, bool shown) {
  ScreenControl c;
  c.id = id;
  c.kind = kind;
  c.font = font;
  c.text = std::move(text);
  c.shown = shown;
  return c;
}

ControlChange whole(const ScreenControl& c) {
  return ControlChange(c.id)
      .with_text(c.text)
      .with_shown(c.shown)
      .with_enabled(c.enabled)
      .with_checked(c.checked)
      .with_selected(c.selected);
}

std::vector<ControlChange> whole(const std::vector<ScreenControl>& controls) {
  std::vector<ControlChange> changes;
  changes.reserve(controls.size());
  for (const auto& c : controls) changes.push_back(whole(c));
  return changes;
}

}  // namespace quillimar::desktop
