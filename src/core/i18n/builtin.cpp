/*
 * Finds a built-in catalogue's text by comparing tags exactly, case included; an unknown tag gives
 * nothing.
 */
#include "core/i18n/builtin.h"

namespace quillimar::i18n {

std::optional<std::string_view> builtin_catalogue(std::string_view tag) {
  for (const auto& catalogue : builtin_catalogues())
    if (catalogue.tag == tag) return catalogue.text;
  return std::nullopt;
}

}  // namespace quillimar::i18n
