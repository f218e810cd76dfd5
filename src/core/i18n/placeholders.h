#pragma once
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace quillimar::i18n {

// A placeholder's name (without braces) and the value put in its place.
using Placeholder = std::pair<std::string_view, std::string_view>;

// Replaces each "{name}" that has a pair (the first pair of that name wins);
// unknown names and a "{" without a later "}" stay as they are. Values are
// never scanned again.
std::string fill_placeholders(std::string_view text, std::span<const Placeholder> pairs);
std::string fill_placeholders(std::string_view text, std::initializer_list<Placeholder> pairs);

// The same with one more pair looked at before all others.
std::string fill_placeholders(std::string_view text, const Placeholder& first,
                              std::span<const Placeholder> pairs);

}  // namespace quillimar::i18n
