#pragma once
// What the pump runs outside the window procedures: the tray menu and the file dialogs.
#include <optional>

#include "win/os/desktop_vocabulary.h"
#include "win/os/windows.h"
#include "desktop/ui_event.h"

namespace quillimar::win::os {

std::optional<UiEvent> run_modal(const AfterAction& action, HWND tray);

}  // namespace quillimar::win::os
