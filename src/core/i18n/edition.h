#pragma once
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/i18n/i18n.h"

namespace quillimar::i18n {

// Texts of one edition of the program that words some entries its own way, over a catalogue
// state: a catalogue per language in the same format, nothing for a language it has none
// for. Entries it lacks, and languages it has no texts for, keep the state's texts. Lookups
// follow the state's current language, and may be made from any thread.
class EditionTexts {
 public:
  explicit EditionTexts(CatalogueSource edition, const CatalogueState& state = catalogue_state());

  std::string_view text_for(std::string_view key) const;
  std::string plural_text_for(std::string_view key, std::uint64_t n, std::span<const Placeholder> pairs) const;
  std::string plural_text_for(std::string_view key, std::uint64_t n,
                              std::initializer_list<Placeholder> pairs = {}) const;
  std::string filled_text_for(std::string_view key, std::initializer_list<Placeholder> pairs) const;

 private:
  struct Own {
    const Entry* entry = nullptr;
    PluralRule rule = PluralRule::one_other;
  };
  // The edition's entry for the key in the current language; none when it has none.
  Own own(std::string_view key) const;

  const CatalogueState& state_;
  // Parsed once, for every language it has texts for; never changed after.
  std::unordered_map<std::string_view, Catalogue> by_tag_;
};

}  // namespace quillimar::i18n
