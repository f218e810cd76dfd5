#pragma once
// The texts of a tray balloon and of the tooltip, cut to what the shell's fields hold.
#include <cstddef>
#include <string>
#include <string_view>

namespace quillimar::desktop {

inline constexpr std::string_view product_title = "Quillimar\u2122";
inline constexpr std::size_t balloon_title_units = 63;
inline constexpr std::size_t balloon_body_units = 255;
inline constexpr std::size_t tip_units = 127;
inline constexpr std::size_t preview_characters = 120;

struct Balloon {
  std::u16string title;
  std::u16string body;
  bool operator==(const Balloon&) const = default;
};

// A long title without a body becomes the body under the product's name; an empty body
// becomes one space (the shell shows no balloon without a body).
Balloon balloon_texts(std::string_view title, std::string_view body);

// UTF-16, at most `units` long, never ending inside a surrogate pair.
std::u16string cut_to_units(std::string_view text, std::size_t units);

// The tooltip: the status line inside win_tip, cut to fit.
std::u16string tooltip_text(std::string_view status_line);

// A received text as one line for a balloon: white-space runs become one space; a long one
// keeps its first 119 characters and ends in "…".
std::string message_preview(std::string_view text);

}  // namespace quillimar::desktop
