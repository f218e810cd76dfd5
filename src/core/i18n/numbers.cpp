/*
 * Writes numbers as decimal text with "." as the point, rounding an exact half to the even digit;
 * with_separator can then put another decimal sign in its place.
 */
#include "core/i18n/numbers.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace quillimar::i18n {

std::string decimal_text(double value, int decimals) {
  decimals = std::clamp(decimals, 0, 30);
  // Wide enough for the largest double written out in full.
  std::array<char, 360> buffer{};
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
  if (result.ec != std::errc{}) return {};
  return {buffer.data(), result.ptr};
}

std::string decimal_text(std::uint64_t value, std::uint64_t divisor, int decimals) {
  decimals = std::clamp(decimals, 0, 18);
  if (divisor == 0) divisor = 1;
  std::uint64_t quotient = value / divisor;
  const std::uint64_t remainder = value % divisor;
  // Comparing the remainder with what is missing to the next multiple avoids doubling it, which
  // could overflow. With divisor 100, 250 stays at 2 and 350 goes up to 4.
  const std::uint64_t rest = divisor - remainder;
  if (remainder > rest || (remainder == rest && quotient % 2 == 1)) ++quotient;
  std::string digits = std::to_string(quotient);
  if (decimals == 0) return digits;
  const auto width = static_cast<std::size_t>(decimals);
  // Pads so that a digit stands before the point: "5" with two decimals becomes "005", then
  // "0.05".
  if (digits.size() <= width) digits.insert(0, width + 1 - digits.size(), '0');
  digits.insert(digits.size() - width, 1, '.');
  return digits;
}

std::string with_separator(std::string text, std::string_view separator) {
  if (separator.empty() || separator == ".") return text;
  std::string out;
  out.reserve(text.size() + separator.size());
  for (char c : text) {
    if (c == '.')
      out.append(separator);
    else
      out.push_back(c);
  }
  return out;
}

}  // namespace quillimar::i18n
