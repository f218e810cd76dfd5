#pragma once
// The longest text one side takes from the other, in characters.
#include <cstddef>

namespace quillimar::engine {

inline constexpr std::size_t max_text_characters = 1'000'000;

}  // namespace quillimar::engine
