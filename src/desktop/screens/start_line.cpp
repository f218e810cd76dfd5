#include "desktop/screens/start_line.h"

#include "core/engine/engine.h"

namespace quillimar::desktop {

std::string start_line(bool packaged, std::string_view system_description, std::string_view language,
                       Edition edition) {
  const char* system = edition == Edition::linux_desktop ? "Linux" : "Windows";
  return "---- Quillimar for " + std::string(system) + " " + std::string(engine::app_version) + " (build " + std::to_string(build_number) +
         (packaged ? ", Microsoft Store" : "") + ") started (" + std::string(system_description) + ", language " +
         std::string(language) + ")";
}

}  // namespace quillimar::desktop
