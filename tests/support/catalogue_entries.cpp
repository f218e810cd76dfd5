/*
 * Reduces catalogue entries to plain strings and name sets, so tests can compare two texts
 * whatever the order or repetition of their placeholders.
 */
#include "support/catalogue_entries.h"

#include <regex>

namespace quillimar::i18n {

std::set<std::string> placeholder_names(std::string_view text) {
  std::set<std::string> names;
  static const std::regex placeholder(R"(\{([A-Za-z0-9_]+)\})");
  // The matches point into this copy, so it has to outlive the loop.
  const std::string copy(text);
  for (auto it = std::sregex_iterator(copy.begin(), copy.end(), placeholder); it != std::sregex_iterator(); ++it)
    names.insert((*it)[1].str());
  return names;
}

std::vector<std::string> entry_texts(const Entry& entry) {
  if (const auto* text = std::get_if<std::string_view>(&entry)) return {std::string(*text)};
  std::vector<std::string> texts;
  for (const auto& form : std::get<std::vector<PluralForm>>(entry)) texts.emplace_back(form.text);
  return texts;
}

}  // namespace quillimar::i18n
