#pragma once
// What every edition's scene driver is given: LANGUAGE SCENE...
#include <optional>
#include <vector>

#include "scene_table.h"

namespace quillimar::scenes {

// Chooses the language (before any scene's texts are made in it) and gives the named scenes in
// their order; nothing, once standard error says what is wrong, for a short or unknown list.
std::optional<std::vector<const Scene*>> scenes_from_arguments(int argc, char** argv);

}  // namespace quillimar::scenes
