#include "desktop/screens/messages_screen.h"

#include "core/i18n/i18n.h"
#include "core/text/utf16.h"
#include "core/text/utf8.h"
#include "desktop/ui_actions.h"

namespace quillimar::desktop {

namespace {

namespace mid = messages_ids;

std::string text(std::string_view key) { return std::string(i18n::text_for(key)); }

bool has_white_space(std::string_view s) {
  std::size_t at = 0;
  while (at < s.size()) {
    const auto c = text::next_code_point(s, at);
    if (!c) {
      ++at;
    } else if (text::is_white_space(*c)) {
      return true;
    }
  }
  return false;
}

const ReceivedMessage& shown_message(const UiState& state) { return state.messages.at(state.message_shown); }

void show_current(UiState& state, Toolkit& toolkit) {
  state.messages_screen->copied_shown = false;
  toolkit.update_screen(whole(messages_controls(state)), true);
}

}  // namespace

bool is_link(std::string_view candidate) {
  const std::string_view t = text::trim_white_space(candidate);
  return t.size() > 6 && !has_white_space(t) && (t.starts_with("http://") || t.starts_with("https://"));
}

std::string crlf_line_ends(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;  // the LF writes the pair
    if (s[i] == '\n') out += '\r';
    out += s[i];
  }
  return out;
}

std::vector<ScreenControl> messages_controls(const UiState& state) {
  const ReceivedMessage& message = shown_message(state);
  const std::size_t n = state.messages.size();
  const std::size_t i = state.message_shown + 1;
  const bool several = n >= 2;
  std::vector<ScreenControl> controls{
      control(mid::from, ControlKind::text, FontRole::semibold,
              i18n::filled_text_for("win_messages_from", {{"name", message.from}}), true),
      control(mid::count, ControlKind::text, FontRole::body,
              i18n::filled_text_for("win_message_count", {{"i", std::to_string(i)}, {"n", std::to_string(n)}}),
              several),
      control(mid::text, ControlKind::message_text, FontRole::body, crlf_line_ends(message.text), true),
      control(mid::older, ControlKind::button, FontRole::body, text("win_older"), several),
      control(mid::newer, ControlKind::button, FontRole::body, text("win_newer"), several),
      control(mid::copy, ControlKind::default_button, FontRole::body, text("win_copy"), true),
      control(mid::open_link, ControlKind::button, FontRole::body, text("win_open_link"), is_link(message.text)),
      control(mid::close, ControlKind::button, FontRole::body, text("win_close"), true),
      control(mid::copied, ControlKind::text, FontRole::body, {}, false),
  };
  controls[3].enabled = i > 1;
  controls[4].enabled = i < n;
  return controls;
}

void open_messages(UiState& state, Toolkit& toolkit, bool activate) {
  if (state.messages.empty()) return;
  if (state.messages_screen) {
    show_current(state, toolkit);
    if (activate) toolkit.bring_main_window_to_front();
    return;
  }
  const bool reused = main_window_open(state);
  forget_screens(state);
  state.messages_screen = MessagesScreenState{reused, false};
  toolkit.show_screen({ScreenKind::messages, text("win_messages_window"), messages_controls(state)}, activate);
}

void messages_arrived(UiState& state, Toolkit& toolkit) {
  state.message_shown = state.messages.size() - 1;
  if (state.settings_screen) {
    const ReceivedMessage& newest = state.messages.back();
    notify(state, toolkit, i18n::filled_text_for("win_message_from", {{"name", newest.from}}),
           message_preview(newest.text), NotifyClick::open_messages);
    return;
  }
  open_messages(state, toolkit, toolkit.main_window_is_foreground());
}

void messages_command(UiState& state, Toolkit& toolkit, int id) {
  switch (id) {
    case mid::older:
      if (state.message_shown > 0) --state.message_shown;
      show_current(state, toolkit);
      break;
    case mid::newer:
      if (state.message_shown + 1 < state.messages.size()) ++state.message_shown;
      show_current(state, toolkit);
      break;
    case mid::copy:
      if (toolkit.copy_to_clipboard(crlf_line_ends(shown_message(state).text))) {
        toolkit.update_screen({ControlChange(mid::copied).with_text(text("win_copied")).with_shown(true)},
                              !state.messages_screen->copied_shown);
        state.messages_screen->copied_shown = true;
      }
      break;
    case mid::open_link:
      if (const std::string& t = shown_message(state).text; is_link(t))
        toolkit.shell_open(text::path_from_utf8(text::trim_white_space(t)));
      break;
    case mid::close: {
      const bool reused = state.messages_screen->reused;
      state.messages_screen.reset();
      close_screen(state, toolkit, reused);
      break;
    }
    default: break;
  }
}

}  // namespace quillimar::desktop
