/*
 * Feeds arbitrary bytes to the catalogue parser, aborts when the result breaks one of its rules,
 * and then runs lookups and formatting with the same bytes serving as the Arabic catalogue.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "core/i18n/builtin.h"
#include "core/i18n/catalogue.h"
#include "core/i18n/i18n.h"

using namespace quillimar;

namespace {

// An empty view passes wherever it points, since it refers to no bytes.
bool inside(std::string_view part, std::string_view whole) {
  return part.empty() || (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

}  // namespace

// The input is a translated catalogue: it must parse or fail cleanly, its
// views must stay inside it, and lookups through it must work.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const i18n::ParseResult parsed = i18n::parse_catalogue(text);
  if (!parsed.ok()) {
    // A failed parse must not leave entries behind.
    if (!parsed.catalogue.empty()) std::abort();
    return 0;
  }
  std::vector<std::string_view> keys;
  for (const auto& [key, entry] : parsed.catalogue) {
    if (key.empty() || !inside(key, text)) std::abort();
    if (const auto* single = std::get_if<std::string_view>(&entry)) {
      if (!inside(*single, text)) std::abort();
    } else {
      const auto& forms = std::get<std::vector<i18n::PluralForm>>(entry);
      if (forms.empty()) std::abort();
      // An entry with plural forms needs at least one, and a category is at most 5, which makes
      // six possible values.
      for (const auto& form : forms)
        if (!inside(form.text, text) || static_cast<int>(form.category) > 5) std::abort();
    }
    keys.push_back(key);
  }

  // Only "ar" gets the fuzzed text; other tags, such as a fallback language, get the built-in
  // catalogues.
  i18n::CatalogueState state{[text](std::string_view tag) -> std::optional<std::string_view> {
    if (tag == "ar") return text;
    return i18n::builtin_catalogue(tag);
  }};
  state.choose_language("ar");
  for (const auto key : keys) {
    // In Arabic these counts fall into the six plural categories in turn: zero, one, two, few,
    // many and other. The filled-in value looks like a placeholder itself, so filling has to cope
    // with that.
    for (std::uint64_t n : {0u, 1u, 2u, 3u, 11u, 100u}) (void)state.plural_text_for(key, n, {{"name", "{name}"}});
    (void)state.text_for(key);
  }
  (void)state.format_size(size * 1'000'003);
  (void)state.count_phrase(size, size % 3);
  return 0;
}
