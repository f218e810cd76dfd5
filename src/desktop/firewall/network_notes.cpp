#include <string>

#include "core/i18n/i18n.h"
#include "core/qr/code_link.h"
#include "desktop/screens/connect_actions.h"

namespace quillimar::desktop {

namespace id = connect_ids;

void show_network_notes(UiState& state, Toolkit& toolkit) {
  const NetworkFacts& facts = state.network;
  std::string firewall;
  if (facts.firewall_on) {
    firewall = std::string(i18n::text_for("lin_ufw_on"));
    const auto shown = state.connect.qr.drawn_link ? qr::parse_code_link(*state.connect.qr.drawn_link) : std::nullopt;
    if (shown && shown->port != 0)
      firewall += " " + i18n::filled_text_for("lin_firewall_port", {{"port", std::to_string(shown->port)}});
  }
  toolkit.update_screen({ControlChange(id::firewall_line).with_text(firewall).with_shown(!firewall.empty()),
                         ControlChange(id::allow).with_shown(false),
                         ControlChange(id::label)
                             .with_text(facts.wifi_service ? std::string() : std::string(i18n::text_for("lin_no_networkmanager")))
                             .with_shown(!facts.wifi_service),
                         // Without Wi-Fi the phone joins no network of ours.
                         ControlChange(id::note_qr).with_shown(facts.wifi_service)},
                        true);
}

}  // namespace quillimar::desktop
