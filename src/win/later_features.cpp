#include "win/later_features.h"

namespace quillimar::win {

namespace {
void not_built(const LogSink& log, std::string_view feature) {
  log(std::string(feature) + ": not built yet; nothing done");
}
// The elevated changer's answer for "the rule was not changed".
constexpr int firewall_not_changed = 2;
}  // namespace

void open_qr_code_screen(const LogSink& log) { not_built(log, "QR code screen"); }
void open_scan_screen(const LogSink& log, std::string_view) { not_built(log, "Scan screen"); }
int change_firewall(const LogSink& log) {
  not_built(log, "Firewall rule");
  return firewall_not_changed;
}

}  // namespace quillimar::win
