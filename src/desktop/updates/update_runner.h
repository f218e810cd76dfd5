#pragma once
// The UI thread's side of updates: when checks start, what each piece of news does, and
// installing the ready update.
#include "desktop/ui_state.h"

namespace quillimar::desktop {

inline constexpr std::uint64_t update_check_interval_seconds = 72'000;

// asked: by the person (the Settings button), who then sees the outcome there.
void start_update_check(UiState& state, Toolkit& toolkit, bool asked);
// Timer 3: a background check when one is due; the timer is set again.
void update_timer_fired(UiState& state, Toolkit& toolkit);
// The Settings button, the tray menu's entry and the update balloon.
void install_ready_update(UiState& state, Toolkit& toolkit);
void react_to_update_news(UiState& state, Toolkit& toolkit);
// This copy was started by the updater.
void finish_update_start(UiState& state, Toolkit& toolkit);

}  // namespace quillimar::desktop
