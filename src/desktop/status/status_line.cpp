#include "desktop/status/status_line.h"

#include <algorithm>

#include "core/i18n/i18n.h"

namespace quillimar::desktop {

using engine::Phase;

bool below_connected(Phase phase) { return phase == Phase::Idle || connecting(phase); }
bool connecting(Phase phase) { return phase == Phase::ShowingCode || phase == Phase::Joining; }
bool connected_or_reconnecting(Phase phase) { return phase == Phase::Connected || phase == Phase::Reconnecting; }

bool queue_empty(const engine::StatusSnapshot& status) { return status.queued_files + status.queued_texts == 0; }

std::string queue_phrase(const engine::StatusSnapshot& status) {
  if (queue_empty(status)) return {};
  return i18n::count_phrase(status.queued_files, status.queued_texts);
}

namespace {
std::string percent_text(const engine::TransferStatus& t) {
  const double pct = std::clamp(static_cast<double>(t.bytes_done) * 100.0 / static_cast<double>(t.bytes_total), 0.0, 100.0);
  return std::to_string(static_cast<int>(pct));
}
}  // namespace

std::string status_line(const engine::StatusSnapshot& status) {
  const std::string& name = status.peer_name;
  switch (status.phase) {
    case Phase::Idle:
      return std::string(i18n::text_for("win_status_idle"));
    case Phase::ShowingCode:
      return std::string(i18n::text_for("win_status_hosting"));
    case Phase::Joining:
      return i18n::filled_text_for("win_status_joining", {{"name", name}});
    case Phase::Connected:
      if (status.transfer && status.transfer->bytes_total > 0) {
        const auto& t = *status.transfer;
        const char* key = t.direction == engine::Direction::sending ? "win_status_sending" : "win_status_receiving";
        return i18n::filled_text_for(key, {{"name", name}, {"pct", percent_text(t)}});
      }
      return i18n::filled_text_for("win_status_connected", {{"name", name}});
    case Phase::Reconnecting:
      return i18n::filled_text_for("win_status_reconnecting", {{"name", name}});
  }
  return {};
}

}  // namespace quillimar::desktop
