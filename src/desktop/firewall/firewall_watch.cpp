// The QR code screen's firewall line: checks, the elevated change, and what the line says.
#include "core/i18n/i18n.h"
#include "desktop/screens/connect_actions.h"

namespace quillimar::desktop {

namespace {

namespace id = connect_ids;
using firewall::StateKind;

void keep_result(FirewallWatch& watch, const firewall::FirewallState& result, const LogSink& log) {
  if (watch.result != result) log("Windows Firewall: " + firewall::describe_state(result));
  watch.result = result;
}

void take_change(FirewallWatch& watch, const firewall::ChangeResult& change, const LogSink& log) {
  watch.asking = false;
  const auto failed = [&](const std::string& reason) {
    watch.failure_text = i18n::filled_text_for("win_firewall_failed", {{"e", reason}});
  };
  switch (change.outcome) {
    case firewall::ChangeOutcome::failed:
      log("Windows Firewall: couldn't allow Quillimar: " + change.failure_text);
      failed(change.failure_text);
      return;
    case firewall::ChangeOutcome::cancelled: log("Windows Firewall: the administrator prompt was declined"); return;
    case firewall::ChangeOutcome::done:
      if (watch.result && watch.result->kind == StateKind::open) {
        watch.allowed_just_now = true;
      } else {
        failed(watch.result ? firewall::describe_state(*watch.result) : std::string());
      }
      return;
  }
}

}  // namespace

void refresh_firewall_line(UiState& state, Toolkit& toolkit) {
  if (state.connect.shown != ConnectScreen::qr_code) return;
  if (state.edition == Edition::linux_desktop) {
    show_network_notes(state, toolkit);
    return;
  }
  const FirewallWatch& watch = state.connect.firewall;
  const bool blocked = watch.result && watch.result->kind == StateKind::blocked;
  const bool warn = watch.asking || blocked;
  const bool done = !warn && watch.result && watch.result->kind == StateKind::open && watch.allowed_just_now;
  const std::string line =
      watch.failure_text.empty() ? std::string(i18n::text_for("win_firewall_blocked")) : watch.failure_text;
  toolkit.update_screen({ControlChange(id::firewall_line).with_text(line).with_shown(warn),
                         ControlChange(id::allow).with_shown(warn).with_enabled(!watch.asking),
                         ControlChange(id::label)
                             .with_text(done ? std::string(i18n::text_for("win_firewall_done")) : std::string())
                             .with_shown(done)},
                        true);
}

void start_firewall_check(UiState& state) {
  FirewallWatch& watch = state.connect.firewall;
  // Windows Firewall's, and only where the program may ask for its rule.
  if (state.packaged || state.edition != Edition::windows || watch.check_running || watch.asking || !state.connect.system) return;
  watch.check_running = true;
  state.connect.system->check_firewall(state.connect.firewall_news);
}

void ask_to_allow_through_firewall(UiState& state, Toolkit& toolkit) {
  FirewallWatch& watch = state.connect.firewall;
  if (watch.asking || !state.connect.system) return;
  watch.asking = true;
  watch.failure_text.clear();
  state.log("Windows Firewall: asking to allow Quillimar (an administrator prompt)");
  refresh_firewall_line(state, toolkit);
  state.connect.system->allow_through_firewall(state.connect.firewall_news);
}

void on_firewall_news(UiState& state, Toolkit& toolkit) {
  FirewallWatch& watch = state.connect.firewall;
  for (const auto& news : state.connect.firewall_news->take_all()) {
    if (!news.change) watch.check_running = false;
    keep_result(watch, news.state, state.log);
    if (news.change) take_change(watch, *news.change, state.log);
  }
  refresh_firewall_line(state, toolkit);
  if (watch.result && watch.result->kind == StateKind::blocked && state.connect.shown == ConnectScreen::qr_code)
    toolkit.set_timer(TimerId::firewall_recheck, firewall_recheck_after);
}

}  // namespace quillimar::desktop
