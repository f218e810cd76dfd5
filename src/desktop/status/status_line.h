#pragma once
// The one status text shared by the tray tooltip, the tray menu's first line and Home.
#include <string>

#include "core/engine/types.h"

namespace quillimar::desktop {

std::string status_line(const engine::StatusSnapshot& status);
// What the queue holds, as a count phrase; empty when nothing waits.
std::string queue_phrase(const engine::StatusSnapshot& status);
bool queue_empty(const engine::StatusSnapshot& status);
// Idle, showing a code or joining.
bool below_connected(engine::Phase phase);
// Showing a code or joining: what "Cancel" stops.
bool connecting(engine::Phase phase);
bool connected_or_reconnecting(engine::Phase phase);

}  // namespace quillimar::desktop
