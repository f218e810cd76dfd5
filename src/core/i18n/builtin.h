#pragma once
#include <optional>
#include <span>
#include <string_view>

namespace quillimar::i18n {

// A catalogue text built into the program; it lives as long as the program.
struct BuiltinCatalogue {
  std::string_view tag;
  std::string_view text;
};

// Every built-in catalogue, one per language file present at build time.
std::span<const BuiltinCatalogue> builtin_catalogues();

std::optional<std::string_view> builtin_catalogue(std::string_view tag);

}  // namespace quillimar::i18n
