#pragma once
// Control and command ids shared by the screens, the tray menu and the window procedures.
namespace quillimar::desktop::ids {

// Commands (Home buttons and tray menu items carry the same id where they do the same thing).
inline constexpr int open_home = 1;
inline constexpr int close_or_install = 2;  // Esc / Cancel on a window; "install update" in the menu
inline constexpr int show_code = 10;
inline constexpr int scan = 11;
inline constexpr int send_files = 20;
inline constexpr int send_folder = 21;
inline constexpr int send_text = 22;
inline constexpr int send_queue = 23;
inline constexpr int clear_queue = 24;
inline constexpr int queue_line = 25;
inline constexpr int disconnect = 30;
inline constexpr int open_received = 31;
inline constexpr int settings_or_messages = 32;  // Settings on Home, Messages in the menu
inline constexpr int menu_settings = 33;
inline constexpr int quit = 40;
inline constexpr int hide = 70;
inline constexpr int language_button = 91;

// Static controls; the range of an id picks the text colour.
inline constexpr int app_icon = 100;
inline constexpr int queue_text = 101;
inline constexpr int file_line = 101;
inline constexpr int progress_bar = 102;
inline constexpr int tagline = 2001;
inline constexpr int bytes_line = 2001;
inline constexpr int how_text = 2002;
inline constexpr int tray_note = 2003;
inline constexpr int drop_hint = 2004;
inline constexpr int title = 4001;
inline constexpr int status_line = 4002;

}  // namespace quillimar::desktop::ids
