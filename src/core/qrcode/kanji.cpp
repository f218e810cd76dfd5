/*
 * Looks a character up by binary search in an included table of pairs, which must stay sorted by
 * its first column.
 */
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "core/qrcode/qrcode.h"

namespace quillimar::qrcode {

namespace {
#include "core/qrcode/kanji_table.inc"
}  // namespace

std::optional<std::uint16_t> kanji_code(char32_t character) {
  // The table's keys are 16 bits wide, so nothing above 0xFFFF can match.
  if (character > 0xFFFF) return std::nullopt;
  const auto* begin = kanji_table;
  const auto* end = kanji_table + kanji_table_size;
  const auto* it = std::lower_bound(begin, end, character, [](const std::uint16_t (&entry)[2], char32_t c) {
    return entry[0] < c;
  });
  if (it == end || (*it)[0] != character) return std::nullopt;
  return (*it)[1];
}

}  // namespace quillimar::qrcode
