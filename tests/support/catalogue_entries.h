#pragma once
// Reading catalogue entries in tests that hold one catalogue against another.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/i18n/catalogue.h"

namespace quillimar::i18n {

// The names of the {placeholders} in a text.
std::set<std::string> placeholder_names(std::string_view text);

// The entry's text, or the texts of its plural forms.
std::vector<std::string> entry_texts(const Entry& entry);

}  // namespace quillimar::i18n
