#pragma once
// The connect screens' reactions, called by the event handler.
#include <filesystem>
#include <optional>
#include <string_view>

#include "desktop/ui_state.h"

namespace quillimar::desktop {

void open_qr_screen(UiState& state, Toolkit& toolkit);
// code: a code link from the command line to use at once, when given.
void open_scan_screen(UiState& state, Toolkit& toolkit, std::string_view code = {});
// Hands a code to the engine, or says why not; only while the Scan screen is shown.
void use_code(UiState& state, Toolkit& toolkit, std::string_view text);

// The screen's panel is going away (another screen replaces it): stops the camera, cancels nothing.
void leave_connect_screen(UiState& state);
// Whether closing the shown screen (or the main window) cancels connecting.
bool closing_cancels_connecting(const UiState& state);
// Esc or Close: cancels what the screen started, then back to Home or the window closes.
void close_connect_screen(UiState& state, Toolkit& toolkit);
// Nothing when no connect screen is shown or the command is not one of its own.
std::optional<AfterAction> connect_screen_command(UiState& state, Toolkit& toolkit, int id);

void connect_screens_on_status(UiState& state, Toolkit& toolkit, const engine::StatusSnapshot& before);
// False when no connect screen is shown to carry the problem.
bool show_problem_on_connect_screen(UiState& state, Toolkit& toolkit, const std::string& text);

void on_camera_news(UiState& state, Toolkit& toolkit);
void on_code_edited(UiState& state, Toolkit& toolkit);
void on_picture_picked(UiState& state, Toolkit& toolkit, const std::filesystem::path& path);
void on_firewall_news(UiState& state, Toolkit& toolkit);
void start_firewall_check(UiState& state);

// Steps the two screens share with the firewall line.
void refresh_firewall_line(UiState& state, Toolkit& toolkit);
// The Linux edition changes no firewall rule: it says what stands in the phone's way and what
// the person can do, with the port of the code shown.
void show_network_notes(UiState& state, Toolkit& toolkit);
void ask_to_allow_through_firewall(UiState& state, Toolkit& toolkit);
void stop_camera(UiState& state);

// Each screen's own part.
void update_qr_screen(UiState& state, Toolkit& toolkit);
void show_problem_on_qr_screen(UiState& state, Toolkit& toolkit, const std::string& problem);
// The problem held back while "setting up" is seen after Try again.
void show_held_qr_problem(UiState& state, Toolkit& toolkit);
std::optional<AfterAction> qr_screen_command(UiState& state, Toolkit& toolkit, int command);
void update_scan_screen(UiState& state, Toolkit& toolkit);
void show_problem_on_scan_screen(UiState& state, Toolkit& toolkit, const std::string& problem);
std::optional<AfterAction> scan_screen_command(UiState& state, Toolkit& toolkit, int command);

}  // namespace quillimar::desktop
