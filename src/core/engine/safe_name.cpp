/*
 * Turns names and relative paths into parts that Windows can store, and derives numbered or
 * shortened variants of a name. A path is split at its slashes and each part kept is cleaned on
 * its own, so no part can climb out of a folder. Shortening cleans its result once more, while
 * numbering only inserts text and relies on the name it is given.
 */
#include "core/engine/safe_name.h"

#include <algorithm>
#include <cctype>

#include "core/text/shown.h"
#include "core/text/utf8.h"

namespace quillimar::engine {

namespace {

bool is_reserved_character(char32_t c) {
  switch (c) {
    case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
      return true;
    default:
      // Direction controls could make "exe.txt" look like "txt.exe".
      return c < 32 || (c >= 127 && c <= 159) || text::is_direction_control(c);
  }
}

// Windows drops the spaces before the dot and counts the superscript digits as device numbers.
bool is_device_name(std::string_view stem) {
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  std::string upper(stem);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL" || upper == "CONIN$" ||
      upper == "CONOUT$") {
    return true;
  }
  if (!upper.starts_with("COM") && !upper.starts_with("LPT")) return false;
  // A superscript digit is two bytes in UTF-8, so it is compared as a string. COM1 is a device,
  // COM10 is not.
  const std::string_view number = std::string_view(upper).substr(3);
  return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\xC2\xB9" ||
         number == "\xC2\xB2" || number == "\xC2\xB3";
}

}  // namespace

std::string safe_part(std::string_view part) {
  std::string replaced;
  replaced.reserve(part.size());
  std::size_t at = 0;
  while (at < part.size()) {
    const std::size_t start = at;
    const std::optional<char32_t> c = text::next_code_point(part, at);
    if (!c) {
      // A broken sequence is kept out of names altogether.
      if (at == start) ++at;
      // Stepping at least one byte on keeps the loop from standing still when the decoder consumed
      // nothing.
      replaced += '_';
      continue;
    }
    if (is_reserved_character(*c)) {
      replaced += '_';
    } else {
      replaced.append(part.substr(start, at - start));
    }
  }
  std::string out(text::trim_white_space(replaced));
  // Dots taken off the end can uncover more white space, and the other way round.
  while (!out.empty() && (out.back() == '.' || out.back() == ' ')) {
    out.pop_back();
    out = std::string(text::trim_white_space(out));
  }
  // A name of only dots or spaces ends up empty here, and a file still needs a name.
  if (out.empty()) out = "file";
  // The first dot counts, not the last: "nul.tar.gz" has the stem "nul" and becomes "_nul.tar.gz".
  // Without a dot the whole name is checked.
  const std::size_t dot = out.find('.');
  if (is_device_name(std::string_view(out).substr(0, dot))) out.insert(out.begin(), '_');
  return out;
}

std::vector<std::string> safe_parts(std::string_view relative) {
  std::vector<std::string> parts;
  while (true) {
    const std::size_t slash = relative.find('/');
    const std::string_view part = relative.substr(0, slash);
    const std::string_view trimmed = text::trim_white_space(part);
    // Empty parts and dot parts are dropped, not resolved: "a//../b" gives "a" and "b". A ".."
    // with spaces around it passes this test, but safe_part strips it down to nothing and names it
    // "file". The result can be empty.
    if (!trimmed.empty() && part != "." && part != "..") parts.push_back(safe_part(part));
    if (slash == std::string_view::npos) break;
    relative.remove_prefix(slash + 1);
  }
  return parts;
}

namespace {

// The stem and the extension (its last dot and what follows); a first dot starts no extension.
std::pair<std::string_view, std::string_view> stem_and_extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {name, {}};
  return {name.substr(0, dot), name.substr(dot)};
}

}  // namespace

// The number goes before the last extension: "a.tar.gz" with 2 gives "a.tar (2).gz", and
// ".profile" gives ".profile (2)".
std::string numbered_name(std::string_view name, unsigned number) {
  const auto [stem, extension] = stem_and_extension(name);
  return std::string(stem) + " (" + std::to_string(number) + ")" + std::string(extension);
}

std::string shortened_name(std::string_view name, std::size_t max_bytes) {
  if (name.size() <= max_bytes) return std::string(name);
  auto [stem, extension] = stem_and_extension(name);
  // An extension longer than half the limit would crowd out the stem, so the name is then cut as a
  // whole.
  if (extension.size() > max_bytes / 2) {
    stem = name;
    extension = {};
  }
  // The cut moves only past whole characters that leave room for the extension. With a limit of
  // 10, "holidays.jpeg" keeps 5 bytes of stem and becomes "holid.jpeg".
  std::size_t cut = 0;
  for (std::size_t at = 0; at < stem.size() && text::next_code_point(stem, at) && at + extension.size() <= max_bytes;) {
    cut = at;
  }
  // Cutting can leave a dot or space at the end, or a device name as the stem, so the name is
  // cleaned again.
  return safe_part(std::string(stem.substr(0, cut)) + std::string(extension));
}

}  // namespace quillimar::engine
