#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>

#include "core/i18n/catalogue.h"
#include "core/i18n/languages.h"
#include "core/i18n/placeholders.h"

namespace quillimar::i18n {

// Gives the catalogue text of a tag; the text must outlive every lookup.
using CatalogueSource = std::function<std::optional<std::string_view>(std::string_view tag)>;

// The catalogue a source gives for a tag; empty when it gives none or a malformed one.
Catalogue catalogue_of(const CatalogueSource& source, std::string_view tag);

// The English catalogue and the current language, shared by all threads.
// The program uses one, over the built-in texts (the free functions below);
// tests make their own over texts of their choosing.
class CatalogueState {
 public:
  explicit CatalogueState(CatalogueSource source);
  CatalogueState(const CatalogueState&) = delete;
  CatalogueState& operator=(const CatalogueState&) = delete;

  // A plural entry gives its "other" form (else its first). Empty for an unknown key.
  std::string_view text_for(std::string_view key) const;
  std::string plural_text_for(std::string_view key, std::uint64_t n, std::span<const Placeholder> pairs) const;
  std::string plural_text_for(std::string_view key, std::uint64_t n,
                              std::initializer_list<Placeholder> pairs = {}) const;
  // The text of a key with its placeholders filled.
  std::string filled_text_for(std::string_view key, std::initializer_list<Placeholder> pairs) const;

  std::string format_number(double value, int decimals) const;
  std::string format_size(std::uint64_t bytes) const;
  std::string format_speed(double bytes_per_second) const;
  std::string count_phrase(std::uint64_t files, std::uint64_t messages) const;

  // Sets the current language from the chosen tag, or, with none, from the
  // preferred locale names (best first); English when nothing maps.
  std::string_view choose_language(std::optional<std::string_view> chosen,
                                   std::span<const std::string> preferred = {});

  // The current tag; "en" until a language was chosen.
  std::string_view language() const;
  LanguageLayout layout() const;

 private:
  struct Found {
    const Entry* entry = nullptr;
    PluralRule rule = PluralRule::one_other;
  };
  const Catalogue& english() const;
  // Caller holds the read lock.
  Found find(std::string_view key) const;
  std::string_view decimal_separator() const;

  CatalogueSource source_;
  mutable std::once_flag english_once_;
  mutable Catalogue english_;

  mutable std::shared_mutex lock_;
  std::string_view tag_ = "en";
  PluralRule rule_ = PluralRule::one_other;
  Catalogue current_;  // empty for English
  LanguageLayout layout_;
};

// The program's catalogue state over the built-in texts.
CatalogueState& catalogue_state();

std::string_view text_for(std::string_view key);
std::string plural_text_for(std::string_view key, std::uint64_t n, std::span<const Placeholder> pairs);
std::string plural_text_for(std::string_view key, std::uint64_t n, std::initializer_list<Placeholder> pairs = {});
std::string filled_text_for(std::string_view key, std::initializer_list<Placeholder> pairs);
std::string format_number(double value, int decimals);
std::string format_size(std::uint64_t bytes);
std::string format_speed(double bytes_per_second);
std::string count_phrase(std::uint64_t files, std::uint64_t messages);
std::string_view choose_language(std::optional<std::string_view> chosen, std::span<const std::string> preferred = {});
std::string_view current_language();
LanguageLayout current_layout();

}  // namespace quillimar::i18n
