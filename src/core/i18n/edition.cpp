#include "core/i18n/edition.h"

namespace quillimar::i18n {

EditionTexts::EditionTexts(CatalogueSource edition, const CatalogueState& state) : state_(state) {
  for (const Language& language : languages()) {
    Catalogue texts = catalogue_of(edition, language.tag);
    if (!texts.empty()) by_tag_.emplace(language.tag, std::move(texts));
  }
}

EditionTexts::Own EditionTexts::own(std::string_view key) const {
  const std::string_view tag = state_.language();
  const auto language = by_tag_.find(tag);
  if (language == by_tag_.end()) return {};
  const auto found = language->second.find(key);
  if (found == language->second.end()) return {};
  return {&found->second, find_language(tag)->plural_rule};
}

std::string_view EditionTexts::text_for(std::string_view key) const {
  const Own found = own(key);
  return found.entry != nullptr ? entry_form(*found.entry, found.rule, std::nullopt) : state_.text_for(key);
}

std::string EditionTexts::plural_text_for(std::string_view key, std::uint64_t n,
                                          std::span<const Placeholder> pairs) const {
  const Own found = own(key);
  if (found.entry == nullptr) return state_.plural_text_for(key, n, pairs);
  const std::string count = std::to_string(n);
  return fill_placeholders(entry_form(*found.entry, found.rule, n), Placeholder{"n", count}, pairs);
}

std::string EditionTexts::plural_text_for(std::string_view key, std::uint64_t n,
                                          std::initializer_list<Placeholder> pairs) const {
  return plural_text_for(key, n, std::span<const Placeholder>(pairs.begin(), pairs.size()));
}

std::string EditionTexts::filled_text_for(std::string_view key, std::initializer_list<Placeholder> pairs) const {
  return fill_placeholders(text_for(key), pairs);
}

}  // namespace quillimar::i18n
