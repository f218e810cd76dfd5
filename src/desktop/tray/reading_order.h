#pragma once
// Right-to-left reading for texts that a control would otherwise lay out left to right.
#include <string>
#include <string_view>

namespace quillimar::desktop {

// The text inside a right-to-left embedding (U+202B ... U+202C), a trade mark sign kept on the
// right of the left-to-right word it follows.
std::string right_to_left_embedding(std::string text);

// Whether the text's first letter is of a left-to-right script (a link, a Latin name); digits,
// signs and an empty text decide nothing.
bool begins_left_to_right(std::string_view text);

// The text as a paragraph of its own reads it: embedded right to left when its first letter
// is of a right-to-left script, unchanged otherwise (so a name like "Quillimar™" keeps its
// sign on the right).
std::string natural_reading(std::string text);

}  // namespace quillimar::desktop
