#pragma once
// Right-to-left reading for texts that a control would otherwise lay out left to right.
#include <string>

namespace quillimar::win {

// The text inside a right-to-left embedding (U+202B ... U+202C), a trade mark sign kept on the
// right of the left-to-right word it follows.
std::string right_to_left_embedding(std::string text);

// The text as a paragraph of its own reads it: embedded right to left when its first letter
// is of a right-to-left script, unchanged otherwise (so a name like "Quillimar™" keeps its
// sign on the right).
std::string natural_reading(std::string text);

}  // namespace quillimar::win
