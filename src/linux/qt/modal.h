#pragma once
// What the pump runs after the handler: the tray menu's items, and the file chooser.
#include <optional>

#include "desktop/ui_event.h"

namespace quillimar::linux_qt {

class QtToolkit;

// The tray menu is filled and shown by the desktop (no answer comes back from here; a chosen
// item arrives as its own event); a file chooser answers with what was picked.
std::optional<desktop::UiEvent> run_modal(const desktop::AfterAction& action, QtToolkit& toolkit);

}  // namespace quillimar::linux_qt
