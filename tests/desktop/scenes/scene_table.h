#pragma once
// Named scenes of the desktop program for its screenshots: each a scripted sequence of engine
// events, window events and news from the program's own threads that a fresh UI is fed, and
// the window its picture shows. Screens added later add their scenes here.
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/engine/types.h"
#include "desktop/camera/camera.h"
#include "desktop/firewall/firewall.h"
#include "desktop/toolkit.h"
#include "desktop/ui_event.h"
#include "desktop/ui_state.h"
#include "desktop/updates/news.h"

namespace quillimar::scenes {

// This PC's name in every scene.
inline constexpr const char* pc_name = "Lina's PC";

enum class Picture { main_window, progress_window, tray_menu };

// What a person has typed into an edit box of the shown screen, as the box shows it (the caret
// at its end).
struct Typed {
  int control = 0;
  std::string text;
};

using Step = std::variant<engine::EngineEvent, desktop::UiEvent, desktop::camera::CameraNews, desktop::firewall::FirewallNews,
                          desktop::update::UpdateNews, Typed>;

struct Scene {
  std::string_view name;
  std::vector<Step> steps;
  // tray_menu: the driver opens the menu at the tray once the steps are done.
  Picture picture = Picture::main_window;
  // The code link the picture's QR code must read as, when it shows one.
  std::optional<std::string> code_link = std::nullopt;
};

const std::vector<Scene>& all_scenes();
// Nothing for a name not in the table.
const Scene* find_scene(std::string_view name);

// Hands a step over as the engine, the program's threads and its windows would: an event or
// news into its queue, typing into its box. Gives the event the UI thread then handles.
desktop::UiEvent deliver(const Step& step, desktop::UiState& state, desktop::Toolkit& toolkit);

}  // namespace quillimar::scenes
