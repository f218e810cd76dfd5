#pragma once
// What a second copy sends the first: each argument's bytes, ended by a zero byte. A Linux
// file name may hold any byte but zero, and no argument can: so a name with a line break in it
// stays one name.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillimar::linux_qt {

inline constexpr std::size_t longest_hand_over = 1 << 20;

std::string hand_over_message(const std::vector<std::string>& arguments);
// Nothing for a message longer than longest_hand_over (none of it is acted on); a last piece
// without its zero was cut short and is dropped.
std::optional<std::vector<std::string>> read_hand_over_message(std::string_view message);

}  // namespace quillimar::linux_qt
