#pragma once
// Steps the event handler shares between its event kinds.
#include "desktop/ui_state.h"

namespace quillimar::desktop {

void send(UiState& state, engine::EngineCommand command);
void update_tip(UiState& state, Toolkit& toolkit);
std::vector<ControlView> home_controls(const UiState& state);
void update_home(UiState& state, Toolkit& toolkit);
void close_main_window(UiState& state, Toolkit& toolkit);
// The person closed the main window (its close box, or Esc on Home).
void close_main_window_by_hand(UiState& state, Toolkit& toolkit);
// The program checks for and installs its own updates: not a packaged copy, whose store does,
// nor the Linux edition, whose system's software manager does.
bool updates_itself(const UiState& state);
// A screen is shown in the main window.
bool main_window_open(const UiState& state);
// The main window's screen is about to be replaced.
void forget_screens(UiState& state);
// Esc or Close on a screen: back to Home when it was opened in an existing main window.
void close_screen(UiState& state, Toolkit& toolkit, bool reused);
void open_received(UiState& state, Toolkit& toolkit);
void send_copied_text(UiState& state, Toolkit& toolkit);
void quit(UiState& state, Toolkit& toolkit);
// The engine stopped or the deadline passed.
void finish_quitting(Toolkit& toolkit);
void react_to_engine_events(UiState& state, Toolkit& toolkit);

}  // namespace quillimar::desktop
