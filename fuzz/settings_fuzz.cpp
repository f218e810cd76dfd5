// Reading settings.json: never fails, and whatever it accepts is written and read back the same.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/settings/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  quillimar::app::Settings settings;
  settings.name = "PC";
  settings.download_dir = "downloads";
  if (!quillimar::app::read_settings_text(text, settings)) return 0;
  const auto written = quillimar::app::settings_text(settings);
  if (!written) std::abort();
  quillimar::app::Settings again;
  if (!quillimar::app::read_settings_text(*written, again) || !(again == settings)) std::abort();
  return 0;
}
