#pragma once
// Named scenes of the Windows program for its screenshots: each a scripted sequence of engine
// events and window events that a fresh UI is fed, and the window its picture shows. Screens
// added later add their scenes here.
#include <string_view>
#include <variant>
#include <vector>

#include "core/engine/types.h"
#include "win/ui_event.h"

namespace quillimar::scenes {

enum class Picture { main_window, progress_window, tray_menu };

using Step = std::variant<engine::EngineEvent, win::UiEvent>;

struct Scene {
  std::string_view name;
  std::vector<Step> steps;
  // tray_menu: the driver opens the menu at the tray once the steps are done.
  Picture picture = Picture::main_window;
};

const std::vector<Scene>& all_scenes();
// Nothing for a name not in the table.
const Scene* find_scene(std::string_view name);

}  // namespace quillimar::scenes
