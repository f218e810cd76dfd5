#pragma once
// The UI state each screenshot scene starts from, in every edition's driver.
#include "desktop/ui_state.h"

namespace quillimar::scenes {

// Nothing received and the engine's first state, keeping the program's channels, log, settings
// and edition; no update workers (checks and downloads start nothing: their news comes from
// the scenes), start at login off, and a clock on a fixed day.
desktop::UiState fresh_state(const desktop::UiState& program);

}  // namespace quillimar::scenes
