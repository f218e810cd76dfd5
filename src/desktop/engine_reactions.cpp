// How the UI reacts to the engine's events, and the progress window's rules.
#include <type_traits>
#include <utility>

#include "core/i18n/i18n.h"
#include "desktop/screens/connect_actions.h"
#include "desktop/screens/messages_screen.h"
#include "desktop/ui_actions.h"

namespace quillimar::desktop {

namespace {

void run_progress_rules(UiState& state, Toolkit& toolkit) {
  const auto& transfer = state.status.transfer;
  if (transfer) {
    const ProgressView view = progress_view(*transfer);
    if (state.progress == ProgressState::closed) {
      if (state.user_hid_progress) return;
      toolkit.open_progress(view);
    } else if (view != state.progress_shows || state.progress == ProgressState::done) {
      toolkit.update_progress(view);
    }
    state.progress = ProgressState::open;
    state.progress_shows = view;
    return;
  }
  state.user_hid_progress = false;
  if (state.progress != ProgressState::open) return;
  state.progress = ProgressState::done;
  state.progress_shows = done_view(state.progress_shows);
  toolkit.update_progress(state.progress_shows);
  toolkit.set_timer(TimerId::close_progress, close_progress_after);
}

void on_status(UiState& state, Toolkit& toolkit, engine::StatusSnapshot snapshot) {
  const engine::StatusSnapshot before = std::exchange(state.status, std::move(snapshot));
  update_tip(state, toolkit);
  update_home(state, toolkit);
  connect_screens_on_status(state, toolkit, before);
  run_progress_rules(state, toolkit);
}

void on_messages(UiState& state, Toolkit& toolkit, const engine::event::MessagesArrived& arrived) {
  for (const auto& text : arrived.texts) state.messages.push_back({arrived.from, text});
  messages_arrived(state, toolkit);
}

void react(UiState& state, Toolkit& toolkit, engine::EngineEvent event) {
  using namespace engine::event;
  std::visit(
      [&](auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, Status>) {
          on_status(state, toolkit, std::move(e.snapshot));
        } else if constexpr (std::is_same_v<E, Notify>) {
          notify(state, toolkit, e.title, e.body, static_cast<NotifyClick>(e.click));
        } else if constexpr (std::is_same_v<E, Problem>) {
          if (!show_problem_on_connect_screen(state, toolkit, e.text))
            notify(state, toolkit, product_title, e.text, NotifyClick::nothing);
        } else if constexpr (std::is_same_v<E, MessagesArrived>) {
          on_messages(state, toolkit, e);
        } else if constexpr (std::is_same_v<E, Arrived>) {
          state.arrived = e.path;
          if (state.settings.open_folder_on_receive) open_received(state, toolkit);
        } else if constexpr (std::is_same_v<E, FastBackoff>) {
          state.settings.fast_skip_until = e.skip_until;
          state.settings.fast_failures = e.failures;
          toolkit.save_settings(state.settings);
        } else if constexpr (std::is_same_v<E, Stopped>) {
          if (state.quitting) finish_quitting(toolkit);
        }
      },
      event);
}

}  // namespace

void react_to_engine_events(UiState& state, Toolkit& toolkit) {
  for (auto& event : state.engine_events->take_all()) react(state, toolkit, std::move(event));
}

}  // namespace quillimar::desktop
