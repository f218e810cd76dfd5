#pragma once
// Catalogue texts that name the phone: {name}, and whatever else the pairs fill.
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace quillimar::engine {

std::string text_with_name(std::string_view key, const std::string& name,
                           std::initializer_list<std::pair<std::string_view, std::string>> pairs = {});

}  // namespace quillimar::engine
