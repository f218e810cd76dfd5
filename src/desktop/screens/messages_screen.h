#pragma once
// The Messages screen: the received texts one at a time, with copy and open-link.
#include <string>
#include <string_view>
#include <vector>

#include "desktop/ui_state.h"

namespace quillimar::desktop {

namespace messages_ids {
inline constexpr int close = 2;
inline constexpr int older = 80;
inline constexpr int newer = 81;
inline constexpr int copy = 82;
inline constexpr int open_link = 83;
inline constexpr int text = 101;
inline constexpr int count = 2001;
inline constexpr int copied = 2002;
inline constexpr int from = 4001;
}  // namespace messages_ids

// Trimmed, without white space inside, longer than 6 bytes, and starting with the http or
// https scheme in lower case.
bool is_link(std::string_view text);

// Every line end as CR LF; a lone CR stays as it is.
std::string crlf_line_ends(std::string_view text);

// The shown message's controls in creation (and tab) order.
std::vector<ScreenControl> messages_controls(const UiState& state);

// Opens the screen on the message shown, or shows that message on the open screen.
void open_messages(UiState& state, Toolkit& toolkit, bool activate);
// New messages arrived (the newest is the one shown): on the Messages screen, or as a
// balloon while another screen is in the way.
void messages_arrived(UiState& state, Toolkit& toolkit);
void messages_command(UiState& state, Toolkit& toolkit, int id);

}  // namespace quillimar::desktop
