// Hiding names in free text: never fails, keeps valid UTF-8 valid, and hiding a hidden line
// again changes nothing, except for the few shapes where the rules themselves say otherwise.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/anon/anon.h"
#include "core/text/utf8.h"

namespace {

const quillimar::Bytes salt(16, 0x5a);

// A drive letter and ":" right behind a backslash with no separator after it: a root whose
// only part was a drive ("\\?\C:\" becomes "\\?\C:"), whose ":" is then cut off as a
// trailing mark.
bool drive_alone_behind_backslash(std::string_view text) {
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    const char c = static_cast<char>(text[i] | 0x20);
    if (text[i - 1] == '\\' && c >= 'a' && c <= 'z' && text[i + 1] == ':' &&
        (i + 2 == text.size() || (text[i + 2] != '\\' && text[i + 2] != '/')))
      return true;
  }
  return false;
}

// Shapes whose second hiding may differ: a "." left as a path's last part (its trailing
// full stop is cut off the next time), a drive alone behind backslashes, and quoted paths
// or words with "://", which keep the path before them from taking in the next word until
// their names are hidden.
bool may_change_again(std::string_view text, std::string_view once) {
  if (drive_alone_behind_backslash(once)) return true;
  for (std::string_view shape : {"\\.", "/.", "\"", "\xC2\xAB", "\xE2\x80\x9C", "://"})
    if (text.find(shape) != std::string_view::npos) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string once = quillimar::anon::hide_names_in_text(salt, text);
  if (quillimar::text::is_valid_utf8(text) && !quillimar::text::is_valid_utf8(once)) std::abort();
  const std::string twice = quillimar::anon::hide_names_in_text(salt, once);
  if (twice != once && !may_change_again(text, once)) std::abort();
  return 0;
}
