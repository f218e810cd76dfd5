#include <cstdio>
#include <cstdlib>

#include "core/i18n/builtin.h"
#include "core/i18n/i18n.h"
#include "core/i18n/numbers.h"

namespace quillimar::i18n {

namespace {

// English is the last fallback, so without it there is nothing to show and the process ends. The
// flush comes first because abort needn't flush streams.
[[noreturn]] void broken_english(const std::string& why) {
  std::fprintf(stderr, "quillimar: the built-in catalogue en.txt %s\n", why.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace

// The catalogue a source gives for a tag; empty when it gives none or a malformed one.
Catalogue catalogue_of(const CatalogueSource& source, std::string_view tag) {
  // An unset source counts as one without texts, so callers needn't test it before asking.
  if (!source) return {};
  const auto text = source(tag);
  if (!text) return {};
  ParseResult parsed = parse_catalogue(*text);
  return parsed.ok() ? std::move(parsed.catalogue) : Catalogue{};
}

CatalogueState::CatalogueState(CatalogueSource source) : source_(std::move(source)) {}

const Catalogue& CatalogueState::english() const {
  // Threads that arrive during the first parse wait for it to finish. The later ones skip the
  // lambda and get the same map.
  std::call_once(english_once_, [this] {
    const auto text = source_ ? source_("en") : std::nullopt;
    if (!text) broken_english("is missing");
    ParseResult parsed = parse_catalogue(*text);
    if (!parsed.ok()) broken_english("is broken: " + parsed.error);
    english_ = std::move(parsed.catalogue);
  });
  return english_;
}

CatalogueState::Found CatalogueState::find(std::string_view key) const {
  if (!current_.empty()) {
    if (auto it = current_.find(key); it != current_.end()) return {&it->second, rule_};
  }
  const Catalogue& english_map = english();
  if (auto it = english_map.find(key); it != english_map.end()) return {&it->second, PluralRule::one_other};
  return {};
}

std::string_view CatalogueState::text_for(std::string_view key) const {
  english();  // outside the lock: the first use parses
  std::shared_lock lock(lock_);
  const Found found = find(key);
  return found.entry != nullptr ? entry_form(*found.entry, found.rule, std::nullopt) : std::string_view{};
}

std::string CatalogueState::plural_text_for(std::string_view key, std::uint64_t n,
                                            std::span<const Placeholder> pairs) const {
  english();
  std::string_view text;
  {
    std::shared_lock lock(lock_);
    const Found found = find(key);
    if (found.entry != nullptr) text = entry_form(*found.entry, found.rule, n);
  }
  const std::string count = std::to_string(n);
  return fill_placeholders(text, Placeholder{"n", count}, pairs);
}

std::string CatalogueState::plural_text_for(std::string_view key, std::uint64_t n,
                                            std::initializer_list<Placeholder> pairs) const {
  return plural_text_for(key, n, std::span<const Placeholder>(pairs.begin(), pairs.size()));
}

std::string CatalogueState::filled_text_for(std::string_view key, std::initializer_list<Placeholder> pairs) const {
  return fill_placeholders(text_for(key), pairs);
}

std::string_view CatalogueState::decimal_separator() const { return text_for("number_decimal"); }

std::string CatalogueState::format_number(double value, int decimals) const {
  return with_separator(decimal_text(value, decimals), decimal_separator());
}

std::string CatalogueState::format_size(std::uint64_t bytes) const {
  // The divisor is the unit divided by ten for each decimal, so it is worth one step of the last
  // digit shown: 1'000'000'000 with 2 decimals gives 10'000'000, and 1'000'000 with 1 decimal
  // gives 100'000.
  const auto sized = [&](std::string_view key, std::uint64_t divisor, int decimals) {
    const std::string number = with_separator(decimal_text(bytes, divisor, decimals), decimal_separator());
    return filled_text_for(key, {{"n", number}});
  };
  // Units step by 1000, not 1024, and the raw byte count picks them: 999 bytes is shown as bytes,
  // 1'000 as KB, and 999'999 still takes the KB text.
  if (bytes >= 1'000'000'000) return sized("core_size_gb", 10'000'000, 2);
  if (bytes >= 1'000'000) return sized("core_size_mb", 100'000, 1);
  if (bytes >= 1'000) return sized("core_size_kb", 1'000, 0);
  return plural_text_for("core_size_bytes", bytes);
}

// The value is scaled to millions and shown with one decimal: 2'500'000 becomes 2.5, with the
// language's own separator.
std::string CatalogueState::format_speed(double bytes_per_second) const {
  return filled_text_for("core_speed", {{"n", format_number(bytes_per_second / 1e6, 1)}});
}

// Each count gets its own plural form before the two are joined, since one entry can follow only
// one number. A zero count is left out, but when both are zero the files text is used with 0.
std::string CatalogueState::count_phrase(std::uint64_t files, std::uint64_t messages) const {
  if (files != 0 && messages != 0) {
    const std::string file_text = plural_text_for("core_files", files);
    const std::string message_text = plural_text_for("core_messages", messages);
    return filled_text_for("core_files_and_messages", {{"files", file_text}, {"messages", message_text}});
  }
  if (messages != 0) return plural_text_for("core_messages", messages);
  return plural_text_for("core_files", files);
}

std::string_view CatalogueState::choose_language(std::optional<std::string_view> chosen,
                                                 std::span<const std::string> preferred) {
  std::optional<std::string_view> tag;
  if (chosen) {
    tag = map_locale_to_language(*chosen);
  } else {
    for (const auto& name : preferred)
      if ((tag = map_locale_to_language(name))) break;
  }
  const Language* language = find_language(tag.value_or("en"));
  if (language == nullptr) language = find_language("en");

  // Parsed before the write lock, so readers wait only for the swap. A
  // missing or malformed translation leaves the map empty: English shows.
  Catalogue map = language->tag != "en" ? catalogue_of(source_, language->tag) : Catalogue{};
  std::unique_lock lock(lock_);
  tag_ = language->tag;
  rule_ = language->plural_rule;
  current_.swap(map);
  layout_ = layout_for(language->tag);
  lock.unlock();
  return language->tag;  // the old map is dropped here, outside the lock
}

std::string_view CatalogueState::language() const {
  std::shared_lock lock(lock_);
  return tag_;
}

LanguageLayout CatalogueState::layout() const {
  std::shared_lock lock(lock_);
  return layout_;
}

CatalogueState& catalogue_state() {
  // Built on the first call, and the language guarantees that threads racing here get one finished
  // object.
  static CatalogueState state{[](std::string_view tag) { return builtin_catalogue(tag); }};
  return state;
}

std::string_view text_for(std::string_view key) { return catalogue_state().text_for(key); }
std::string plural_text_for(std::string_view key, std::uint64_t n, std::span<const Placeholder> pairs) {
  return catalogue_state().plural_text_for(key, n, pairs);
}
std::string plural_text_for(std::string_view key, std::uint64_t n, std::initializer_list<Placeholder> pairs) {
  return catalogue_state().plural_text_for(key, n, pairs);
}
std::string filled_text_for(std::string_view key, std::initializer_list<Placeholder> pairs) {
  return catalogue_state().filled_text_for(key, pairs);
}
std::string format_number(double value, int decimals) { return catalogue_state().format_number(value, decimals); }
std::string format_size(std::uint64_t bytes) { return catalogue_state().format_size(bytes); }
std::string format_speed(double bytes_per_second) { return catalogue_state().format_speed(bytes_per_second); }
std::string count_phrase(std::uint64_t files, std::uint64_t messages) {
  return catalogue_state().count_phrase(files, messages);
}
std::string_view choose_language(std::optional<std::string_view> chosen, std::span<const std::string> preferred) {
  return catalogue_state().choose_language(chosen, preferred);
}
std::string_view current_language() { return catalogue_state().language(); }
LanguageLayout current_layout() { return catalogue_state().layout(); }

}  // namespace quillimar::i18n
