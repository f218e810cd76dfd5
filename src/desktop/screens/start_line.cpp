#include "desktop/screens/start_line.h"

#include "core/engine/engine.h"

namespace quillimar::desktop {

std::string start_line(bool packaged, std::string_view system_description, std::string_view language) {
  return "---- Quillimar for Windows " + std::string(engine::app_version) + " (build " + std::to_string(build_number) +
         (packaged ? ", Microsoft Store" : "") + ") started (" + std::string(system_description) + ", language " +
         std::string(language) + ")";
}

}  // namespace quillimar::desktop
