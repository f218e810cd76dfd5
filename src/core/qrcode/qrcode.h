#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/bytes.h"
#include "core/scan/frame.h"

namespace quillimar::qrcode {

// QR codes at error-correction level M, as the phone reads them.

enum class Mode : std::uint8_t { numeric, alphanumeric, byte, kanji };

struct Segment {
  Mode mode = Mode::byte;
  std::size_t count = 0;  // characters; bytes in byte mode
  Bytes payload;          // what a reader hands back: ASCII, the raw bytes, or Shift JIS pairs
  bool operator==(const Segment&) const = default;
};

// The segments that encode the text in the fewest bits with the character-count widths of
// `version`. Text is UTF-8; bytes that are not part of valid UTF-8 go into byte segments.
std::vector<Segment> choose_segments(std::string_view text, int version);

// Bits of the segments (mode indicators, counts and data) at `version`, or nothing when
// a count does not fit its field.
std::optional<std::size_t> bit_length(const std::vector<Segment>& segments, int version);

// Data bits a symbol of `version` holds at level M.
std::size_t data_capacity_bits(int version);

class Symbol {
 public:
  int version() const { return version_; }
  int mask() const { return mask_; }
  int size() const { return size_; }  // modules per side: 17 + 4 * version
  bool dark(int x, int y) const { return modules_[static_cast<std::size_t>(y * size_ + x)] != 0; }
  const std::vector<Segment>& segments() const { return segments_; }

 private:
  friend Symbol make_symbol(const std::vector<Segment>&, int, int);
  int version_ = 1;
  int mask_ = 0;
  int size_ = 21;
  std::vector<std::uint8_t> modules_;
  std::vector<Segment> segments_;
};

// The smallest symbol at level M that holds the text, with the mask of the lowest penalty;
// nothing when the text does not fit version 40.
std::optional<Symbol> encode(std::string_view text);

// A symbol with a fixed version and mask (the segments must fit).
Symbol make_symbol(const std::vector<Segment>& segments, int version, int mask);

// The standard's mask penalty of a finished symbol.
int penalty(const Symbol& symbol);

// One pixel per module with a two-module light border: (n + 4) x (n + 4), black and white, opaque.
scan::Frame render_image(const Symbol& symbol);

// The Shift JIS code of a character that Kanji mode can carry.
std::optional<std::uint16_t> kanji_code(char32_t character);

}  // namespace quillimar::qrcode
