// Reading settings.json: never fails, and whatever it accepts is written and read back the same.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "win/settings/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  quillimar::win::Settings settings;
  settings.name = "PC";
  settings.download_dir = "downloads";
  if (!quillimar::win::read_settings_text(text, settings)) return 0;
  const auto written = quillimar::win::settings_text(settings);
  if (!written) std::abort();
  quillimar::win::Settings again;
  if (!quillimar::win::read_settings_text(*written, again) || !(again == settings)) std::abort();
  return 0;
}
