#include "desktop/screens/settings_screen.h"

#include "app/log/log_file.h"
#include "core/i18n/i18n.h"
#include "core/text/utf16.h"
#include "core/text/utf8.h"
#include "quillimar/build_settings.h"
#include "desktop/screens/start_line.h"
#include "desktop/ui_actions.h"
#include "desktop/updates/update_runner.h"

namespace quillimar::desktop {

namespace {

namespace sid = settings_ids;

std::string text(std::string_view key) { return std::string(i18n::text_for(key)); }

ScreenControl label(int id, std::string_view key) { return control(id, ControlKind::text, FontRole::semibold, text(key), true); }

ScreenControl checkbox(int id, std::string_view key, bool checked, bool shown = true) {
  ScreenControl c = control(id, ControlKind::checkbox, FontRole::body, text(key), shown);
  c.checked = checked;
  return c;
}

ScreenControl button(int id, std::string text) { return control(id, ControlKind::button, FontRole::body, std::move(text), true); }

ScreenControl language_list(const UiState& state) {
  const std::string system_tag = system_language_tag(state.preferred_languages);
  ScreenControl list = control(sid::language, ControlKind::language_list, FontRole::body, {}, true);
  const char* key = state.edition == Edition::linux_desktop ? "lin_language_system" : "win_language_system";
  list.items.push_back(i18n::filled_text_for(key, {{"language", std::string(i18n::find_language(system_tag)->name)}}));
  const auto table = i18n::languages();
  for (std::size_t row = 0; row < table.size(); ++row) {
    list.items.emplace_back(table[row].name);
    if (state.settings.language == table[row].tag) list.selected = static_cast<int>(row) + 1;
  }
  return list;
}

// Linux: the version alone, as the system's package manager shows it.
std::string version_text(Edition edition) {
  if (edition == Edition::linux_desktop)
    return i18n::filled_text_for("lin_settings_version", {{"version", std::string(build::app_version)}});
  return i18n::filled_text_for("win_settings_version",
                               {{"version", std::string(build::app_version) + " (" + std::to_string(build_number) + ")"}});
}

// The update status and button where the program updates itself; on Linux a note that the
// system's software manager does.
std::vector<ScreenControl> update_area(const UiState& state) {
  const UpdateState& u = state.update;
  const bool shown = updates_itself(state);
  const bool on_linux = state.edition == Edition::linux_desktop;
  const std::string said = on_linux ? text("lin_settings_updates") : u.status.text();
  ScreenControl status =
      control(sid::update_status, ControlKind::text, FontRole::small, said, (shown || on_linux) && !said.empty());
  ScreenControl action = button(sid::update_button, text(u.ready ? "win_menu_install_update" : "win_settings_check_update"));
  action.shown = shown;
  action.enabled = !u.checking && !u.installing;
  return {status, action};
}

void close_settings(UiState& state, Toolkit& toolkit) {
  const bool reused = state.settings_screen->reused;
  state.settings_screen.reset();
  close_screen(state, toolkit, reused);
}

// A new main window, progress window and tooltip in the language now in use.
void rebuild_in_new_language(UiState& state, Toolkit& toolkit) {
  state.settings_screen.reset();
  close_main_window(state, toolkit);
  toolkit.close_progress();
  state.progress = ProgressState::closed;
  state.user_hid_progress = false;
  state.last_tip.clear();
  update_tip(state, toolkit);
  open_home(state, toolkit, true);
}

// False when the system refused the change; the screen then says why and stays open.
bool switch_start_at_login(UiState& state, Toolkit& toolkit, bool wanted) {
  if (!state.start_at_login || wanted == state.start_at_login->is_on()) return true;
  const std::optional<std::string> refused = state.start_at_login->set(wanted);
  if (!refused) return true;
  toolkit.update_screen({ControlChange(sid::start_at_login).with_checked(!wanted),
                         ControlChange(sid::refused).with_text(*refused).with_shown(true)},
                        true);
  return false;
}

void save(UiState& state, Toolkit& toolkit) {
  const SettingsForm form = toolkit.read_settings_form();
  app::Settings& s = state.settings;
  const std::string name(text::first_characters(text::trim_white_space(form.name), longest_name));
  if (!name.empty() && name != s.name) {
    s.name = name;
    send(state, engine::command::SetName{name});
  }
  const std::filesystem::path& folder = state.settings_screen->pending_folder;
  if (folder != s.download_dir) {
    s.download_dir = folder;
    send(state, engine::command::SetDownloadFolder{folder});
  }
  s.open_folder_on_receive = form.open_folder;
  if (form.fast != s.fast) {
    s.fast = form.fast;
    send(state, engine::command::SetFast{form.fast});
  }
  if (updates_itself(state)) s.auto_update = form.auto_update;
  toolkit.save_settings(s);
  if (!switch_start_at_login(state, toolkit, form.start_at_login)) return;

  const auto table = i18n::languages();
  std::optional<std::string> language;
  if (form.language_item > 0 && static_cast<std::size_t>(form.language_item) <= table.size())
    language = std::string(table[form.language_item - 1].tag);
  if (language == s.language) return close_settings(state, toolkit);
  s.language = language;
  toolkit.save_settings(s);
  const std::string_view in_use = i18n::choose_language(s.language, state.preferred_languages);
  state.log("Language set to " + std::string(in_use));
  rebuild_in_new_language(state, toolkit);
}

}  // namespace

std::string system_language_tag(std::span<const std::string> preferred) {
  for (const auto& name : preferred)
    if (const auto tag = i18n::map_locale_to_language(name)) return std::string(*tag);
  return "en";
}

std::vector<ScreenControl> settings_controls(const UiState& state, const std::filesystem::path& folder) {
  const app::Settings& s = state.settings;
  const bool login_known = state.start_at_login != nullptr;
  const char* startup = state.edition == Edition::linux_desktop ? "lin_settings_startup" : "win_settings_startup";
  std::vector<ScreenControl> controls{
      language_list(state),
      label(sid::language_label, "win_settings_language"),
      label(sid::name_label, "win_settings_name"),
      control(sid::name, ControlKind::edit, FontRole::body, s.name, true),
      label(sid::folder_label, "win_settings_folder"),
      control(sid::folder, ControlKind::path_text, FontRole::body, text::path_text(folder), true),
      button(sid::change_folder, text("win_settings_change")),
      checkbox(sid::start_at_login, startup, login_known && state.start_at_login->is_on(), login_known),
      checkbox(sid::open_folder, "win_settings_open_folder", s.open_folder_on_receive),
      checkbox(sid::fast, "win_settings_fast", s.fast),
      checkbox(sid::auto_update, "win_settings_auto_update", s.auto_update, updates_itself(state)),
      control(sid::refused, ControlKind::text, FontRole::body, {}, false),
      button(sid::privacy, text("win_settings_privacy")),
      button(sid::log_file, text("win_settings_log")),
      control(sid::version, ControlKind::text, FontRole::small, version_text(state.edition), true),
  };
  for (auto& c : update_area(state)) controls.push_back(std::move(c));
  controls.push_back(control(sid::save, ControlKind::default_button, FontRole::body, text("win_save"), true));
  controls.push_back(button(sid::cancel, text("win_cancel")));
  return controls;
}

void open_settings(UiState& state, Toolkit& toolkit, bool drop_down_languages) {
  if (state.settings_screen) {
    toolkit.bring_main_window_to_front();
  } else {
    const bool reused = main_window_open(state);
    forget_screens(state);
    state.settings_screen = SettingsScreenState{reused, state.settings.download_dir};
    toolkit.show_screen({ScreenKind::settings, text("win_settings_window"),
                         settings_controls(state, state.settings.download_dir)},
                        true);
  }
  if (drop_down_languages) toolkit.drop_down_languages();
}

AfterAction settings_command(UiState& state, Toolkit& toolkit, int id) {
  switch (id) {
    case sid::change_folder:
      return after::PickFiles{PickKind::download_folder, text("win_pick_downloads"), toolkit.main_window(),
                              state.settings_screen->pending_folder};
    case sid::privacy: toolkit.shell_open("https://" + std::string(build::web_host) + "/privacypolicy/"); break;
    case sid::log_file: toolkit.show_in_explorer(app::log_file_path()); break;
    case sid::update_button: install_ready_update(state, toolkit); break;
    case sid::cancel: close_settings(state, toolkit); break;
    case sid::save: save(state, toolkit); break;
    default: break;
  }
  return after::Nothing{};
}

void settings_folder_picked(UiState& state, Toolkit& toolkit, const std::vector<std::filesystem::path>& paths) {
  if (!state.settings_screen || paths.empty()) return;
  state.settings_screen->pending_folder = paths.front();
  toolkit.update_screen({ControlChange(sid::folder).with_text(text::path_text(paths.front()))}, false);
}

void refresh_update_area(UiState& state, Toolkit& toolkit) {
  if (!state.settings_screen || !updates_itself(state)) return;
  toolkit.update_screen(whole(update_area(state)), true);
}

}  // namespace quillimar::desktop
