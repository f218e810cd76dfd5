#include "desktop/progress/progress_view.h"

#include <algorithm>

#include "core/i18n/i18n.h"

namespace quillimar::desktop {

namespace {

constexpr double least_speed_shown = 0.1;  // MB/s

std::string file_line(const engine::TransferStatus& t) {
  if (t.note) return *t.note;
  const std::string i = std::to_string(std::max<std::uint32_t>(t.item_number, 1));
  if (t.item_name.empty()) return i18n::plural_text_for("win_file_line_unnamed", t.item_count, {{"i", i}});
  return i18n::plural_text_for("win_file_line", t.item_count, {{"i", i}, {"file", t.item_name}});
}

int bar_position(const engine::TransferStatus& t) {
  if (t.bytes_total == 0) return 0;
  const double share = static_cast<double>(t.bytes_done) * progress_bar_full / static_cast<double>(t.bytes_total);
  return static_cast<int>(std::clamp(share, 0.0, static_cast<double>(progress_bar_full)));
}

std::string bytes_line(const engine::TransferStatus& t) {
  const std::string done = i18n::format_size(t.bytes_done);
  const std::string total = i18n::format_size(t.bytes_total);
  if (t.speed_mb_per_s >= least_speed_shown) {
    const std::string speed = i18n::filled_text_for("core_speed", {{"n", i18n::format_number(t.speed_mb_per_s, 1)}});
    return i18n::filled_text_for("win_bytes_line", {{"done", done}, {"total", total}, {"speed", speed}});
  }
  return i18n::filled_text_for("win_bytes_line_no_speed", {{"done", done}, {"total", total}});
}

}  // namespace

ProgressView progress_view(const engine::TransferStatus& transfer) {
  const char* title_key = transfer.direction == engine::Direction::sending ? "win_sending_to" : "win_receiving_from";
  return {i18n::filled_text_for(title_key, {{"name", transfer.peer_name}}), file_line(transfer),
          bar_position(transfer), bytes_line(transfer), true};
}

ProgressView done_view(ProgressView last) {
  last.bar = progress_bar_full;
  last.file_line = std::string(i18n::text_for("win_done"));
  // The last count and speed are stale once the transfer is over; the line keeps its place.
  last.bytes_line.clear();
  last.cancel_shown = false;
  return last;
}

}  // namespace quillimar::desktop
