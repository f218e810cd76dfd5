/*
 * Fills named placeholders in one pass from left to right: fill copies the text around the braces
 * and asks find_pair for each name's value. The public overloads differ only in how they hand over
 * the pairs.
 */
#include "core/i18n/placeholders.h"

namespace quillimar::i18n {

namespace {

const Placeholder* find_pair(std::string_view name, const Placeholder* first, std::span<const Placeholder> pairs) {
  if (first != nullptr && first->first == name) return first;
  for (const auto& pair : pairs)
    if (pair.first == name) return &pair;
  return nullptr;
}

std::string fill(std::string_view text, const Placeholder* first, std::span<const Placeholder> pairs) {
  std::string out;
  // The 32 is only headroom; the string still grows when the values need more.
  out.reserve(text.size() + 32);
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t open = text.find('{', at);
    if (open == std::string_view::npos) break;
    const std::size_t close = text.find('}', open + 1);
    // With no closing brace left, the rest from at onwards is copied unchanged after the loop.
    if (close == std::string_view::npos) break;
    out.append(text, at, open - at);
    // The name is everything up to the nearest "}", spaces included, so "{ n }" does not match
    // "n".
    const std::string_view name = text.substr(open + 1, close - open - 1);
    if (const Placeholder* pair = find_pair(name, first, pairs))
      out.append(pair->second);
    else
      out.append(text, open, close - open + 1);
    at = close + 1;
  }
  out.append(text, at);
  return out;
}

}  // namespace

std::string fill_placeholders(std::string_view text, std::span<const Placeholder> pairs) {
  return fill(text, nullptr, pairs);
}

std::string fill_placeholders(std::string_view text, std::initializer_list<Placeholder> pairs) {
  return fill(text, nullptr, {pairs.begin(), pairs.size()});
}

std::string fill_placeholders(std::string_view text, const Placeholder& first, std::span<const Placeholder> pairs) {
  return fill(text, &first, pairs);
}

}  // namespace quillimar::i18n
