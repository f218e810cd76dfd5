#include "driver_arguments.h"

#include <iostream>
#include <string_view>

#include "core/i18n/i18n.h"

namespace quillimar::scenes {

std::optional<std::vector<const Scene*>> scenes_from_arguments(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: " << argv[0] << " LANGUAGE SCENE...\n";
    return std::nullopt;
  }
  i18n::choose_language(std::string_view(argv[1]));
  std::vector<const Scene*> chosen;
  for (int i = 2; i < argc; ++i) {
    const Scene* scene = find_scene(argv[i]);
    if (scene == nullptr) {
      std::cerr << "no scene named " << argv[i] << '\n';
      return std::nullopt;
    }
    chosen.push_back(scene);
  }
  return chosen;
}

}  // namespace quillimar::scenes
