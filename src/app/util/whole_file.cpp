#include "app/util/whole_file.h"

#include <fstream>

#include "app/os/system.h"

namespace quillimar::app {

bool write_whole_file(const std::filesystem::path& file, const std::filesystem::path& temporary,
                      std::string_view text) {
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) return false;
  }
  return sys::replace_file(temporary, file);
}

}  // namespace quillimar::app
