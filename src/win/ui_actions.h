#pragma once
// Steps the event handler shares between its event kinds.
#include "win/ui_state.h"

namespace quillimar::win {

void send(UiState& state, engine::EngineCommand command);
void update_tip(UiState& state, Toolkit& toolkit);
std::vector<ControlView> home_controls(const UiState& state);
void update_home(UiState& state, Toolkit& toolkit);
void close_main_window(UiState& state, Toolkit& toolkit);
void open_received(UiState& state, Toolkit& toolkit);
void send_copied_text(UiState& state, Toolkit& toolkit);
// The newest received message on the Messages screen, or as a balloon while there is none.
void show_messages(UiState& state, Toolkit& toolkit);
void quit(UiState& state, Toolkit& toolkit);
// The engine stopped or the deadline passed.
void finish_quitting(Toolkit& toolkit);
void react_to_engine_events(UiState& state, Toolkit& toolkit);

}  // namespace quillimar::win
