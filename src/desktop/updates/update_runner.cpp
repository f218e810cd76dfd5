#include "desktop/updates/update_runner.h"

#include <type_traits>

#include "core/i18n/i18n.h"
#include "quillimar/build_settings.h"
#include "desktop/screens/settings_screen.h"
#include "desktop/screens/start_line.h"
#include "desktop/ui_actions.h"

namespace quillimar::desktop {

namespace {

UpdateStatus downloading(int percent) { return {"win_update_downloading", percent}; }

void set_status(UiState& state, Toolkit& toolkit, UpdateStatus status) {
  state.update.status = std::move(status);
  refresh_update_area(state, toolkit);
}

void on_check_finished(UiState& state, Toolkit& toolkit, const update::CheckFinished& finished) {
  UpdateState& u = state.update;
  const bool asked = u.check_asked;
  u.checking = false;
  state.settings.last_update_check = u.clock->unix_seconds();
  toolkit.save_settings(state.settings);
  if (!finished.newer) {
    state.log("Update: this is the newest build");
    set_status(state, toolkit, asked ? UpdateStatus{"win_update_none"} : UpdateStatus{});
    return;
  }
  const update::Manifest& newer = *finished.newer;
  state.log("Update: build " + std::to_string(newer.build) + " is available (this is build " +
            std::to_string(build_number) + ")");
  u.ready = newer;
  set_status(state, toolkit, {"win_update_available"});
  if (asked || newer.build <= state.settings.update_announced) return;
  state.settings.update_announced = newer.build;
  toolkit.save_settings(state.settings);
  notify(state, toolkit, i18n::text_for("win_update_ready_title"), i18n::text_for("win_update_ready_body"),
         NotifyClick::install_update);
}

void on_check_failed(UiState& state, Toolkit& toolkit, const update::CheckFailed& failed) {
  state.update.checking = false;
  state.log("Update check failed: " + failed.text);
  if (state.update.check_asked) set_status(state, toolkit, {"win_update_check_failed"});
}

void on_install_failed(UiState& state, Toolkit& toolkit, const update::Failure& failure) {
  state.update.installing = false;
  state.log(update::failure_log_line(failure));
  if (std::holds_alternative<update::FolderFailure>(failure))
    toolkit.shell_open("https://" + std::string(build::web_host) + "/#get");
  const std::string_view key = update::failure_text_key(failure);
  set_status(state, toolkit, {std::string(key)});
  notify(state, toolkit, product_title, i18n::text_for(key), NotifyClick::nothing);
}

void on_downloaded(UiState& state, Toolkit& toolkit, const update::Downloaded& downloaded) {
  if (auto failure = state.update.workers->install(downloaded.file)) return on_install_failed(state, toolkit, *failure);
  quit(state, toolkit);
}

void react(UiState& state, Toolkit& toolkit, const update::UpdateNews& news) {
  std::visit(
      [&](const auto& item) {
        using N = std::decay_t<decltype(item)>;
        if constexpr (std::is_same_v<N, update::CheckFinished>) {
          on_check_finished(state, toolkit, item);
        } else if constexpr (std::is_same_v<N, update::CheckFailed>) {
          on_check_failed(state, toolkit, item);
        } else if constexpr (std::is_same_v<N, update::DownloadProgress>) {
          set_status(state, toolkit, downloading(item.percent));
        } else if constexpr (std::is_same_v<N, update::Downloaded>) {
          on_downloaded(state, toolkit, item);
        } else {
          on_install_failed(state, toolkit, item.failure);
        }
      },
      news);
}

bool updates_run_here(const UiState& state) { return updates_itself(state) && state.update.workers != nullptr; }

}  // namespace

std::string UpdateStatus::text() const {
  if (key.empty()) return {};
  if (!percent) return std::string(i18n::text_for(key));
  return i18n::filled_text_for(key, {{"pct", std::to_string(*percent)}});
}

void start_update_check(UiState& state, Toolkit& toolkit, bool asked) {
  UpdateState& u = state.update;
  if (!updates_run_here(state) || u.checking || u.installing) return;
  u.checking = true;
  u.check_asked = asked;
  if (asked) u.status = {"win_update_checking"};
  refresh_update_area(state, toolkit);
  u.workers->start_check();
}

void update_timer_fired(UiState& state, Toolkit& toolkit) {
  if (updates_itself(state) && state.settings.auto_update && !state.quitting &&
      state.update.clock->unix_seconds() >= state.settings.last_update_check + update_check_interval_seconds)
    start_update_check(state, toolkit, false);
  toolkit.set_timer(TimerId::update_check, update_check_every);
}

void install_ready_update(UiState& state, Toolkit& toolkit) {
  UpdateState& u = state.update;
  if (!updates_run_here(state) || u.installing) return;
  if (!u.ready) return start_update_check(state, toolkit, true);
  if (state.status.phase != engine::Phase::Idle) {
    notify(state, toolkit, product_title, i18n::text_for("win_update_disconnect_first"), NotifyClick::nothing);
    return;
  }
  u.installing = true;
  u.status = downloading(0);
  refresh_update_area(state, toolkit);
  u.workers->start_download(*u.ready);
}

void react_to_update_news(UiState& state, Toolkit& toolkit) {
  if (!state.update.news) return;
  for (const auto& news : state.update.news->take_all()) react(state, toolkit, news);
}

void finish_update_start(UiState& state, Toolkit& toolkit) {
  state.log("Started after updating to build " + std::to_string(build_number));
  if (state.update.workers) state.update.workers->start_clean_up();
  notify(state, toolkit, i18n::text_for("win_update_done"), "", NotifyClick::nothing);
}

}  // namespace quillimar::desktop
