// Whatever a phone names, the safe form stays one plain part inside the download folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/engine/safe_name.h"

namespace {

// Windows device names count with any extension and in any case: "con.txt" has the stem "CON" and
// is a device. "COM1" is one too, but "COM10" has five characters and is not.
bool is_device(std::string_view part) {
  std::string stem(part.substr(0, part.find('.')));
  for (char& c : stem) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL") return true;
  return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) && stem[3] >= '0' &&
         stem[3] <= '9';
}

void check_part(std::string_view part) {
  // The empty case has to go first, because back() below needs at least one character.
  if (part.empty() || part == "." || part == "..") std::abort();
  if (part.back() == '.' || part.back() == ' ') std::abort();
  // Taken as unsigned, bytes from 0x80 up, as in UTF-8 letters, don't look negative and so don't
  // fall below 32.
  for (unsigned char c : part) {
    if (c < 32 || c == 127 || std::string_view("\\/:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos) {
      std::abort();
    }
  }
  if (is_device(part)) std::abort();
  if (quillimar::engine::safe_part(part) != part) std::abort();  // already safe stays as it is
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_part(quillimar::engine::safe_part(text));
  for (const std::string& part : quillimar::engine::safe_parts(text)) check_part(part);
  return 0;
}
