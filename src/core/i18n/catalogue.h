#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace quillimar::i18n {

// The numbers are part of the format's meaning: zero 0 … other 5.
enum class PluralCategory : std::uint8_t { zero = 0, one = 1, two = 2, few = 3, many = 4, other = 5 };

struct PluralForm {
  PluralCategory category;
  std::string_view text;
};

// One text, or the forms of a plural entry in their order of appearance.
using Entry = std::variant<std::string_view, std::vector<PluralForm>>;

// Keys and texts are views into the catalogue text that was parsed; that text
// must outlive the map (built-in texts live as long as the program).
using Catalogue = std::unordered_map<std::string_view, Entry>;

struct ParseResult {
  Catalogue catalogue;  // empty when parsing failed
  std::string error;    // empty on success, else e.g. "line 3: k: more than one line of text"
  bool ok() const { return error.empty(); }
};

ParseResult parse_catalogue(std::string_view text);

std::string_view category_name(PluralCategory category);

}  // namespace quillimar::i18n
