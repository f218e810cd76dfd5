#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace quillimar::i18n {

// value with exactly `decimals` digits after a ".", nearest value, an exact
// half to the even digit.
std::string decimal_text(double value, int decimals);

// value / divisor, worked out exactly on integers, with `decimals` digits
// after a "."; divisor must be a multiple of 10^decimals.
std::string decimal_text(std::uint64_t value, std::uint64_t divisor, int decimals);

// Every "." becomes `separator`, unless that is "." or empty.
std::string with_separator(std::string text, std::string_view separator);

}  // namespace quillimar::i18n
