/*
 * Fills a catalogue text with the phone's name first and the caller's pairs after it, handing them
 * on as one span that lives through the call.
 */
#include "core/engine/named_text.h"

#include <vector>

#include "core/i18n/i18n.h"

namespace quillimar::engine {

std::string text_with_name(std::string_view key, const std::string& name,
                           std::initializer_list<std::pair<std::string_view, std::string>> pairs) {
  std::vector<i18n::Placeholder> all;
  all.emplace_back("name", name);
  for (const auto& [k, v] : pairs) all.emplace_back(k, v);
  return i18n::fill_placeholders(i18n::text_for(key), std::span<const i18n::Placeholder>(all));
}

}  // namespace quillimar::engine
