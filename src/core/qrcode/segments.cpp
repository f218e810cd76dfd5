/*
 * Splits text into QR segments by dynamic programming and counts the bits of a finished list.
 * choose_segments cuts the text into characters, walks them forward keeping the lowest cost of
 * each state, follows the recorded predecessors back from the cheapest final state, and then
 * builds the payloads front to back. bit_length prices a list by itself and also checks each count
 * against its field, which the search does not do. Both take field widths from count_bits, so
 * their results agree only for the same version.
 */
#include <algorithm>
#include <array>
#include <limits>

#include "core/qrcode/qrcode.h"

namespace quillimar::qrcode {

namespace {

struct Character {
  std::size_t offset = 0;  // in the text
  std::size_t length = 0;  // UTF-8 bytes
  bool numeric = false;
  bool alphanumeric = false;
  std::optional<std::uint16_t> kanji;
};

bool is_alphanumeric(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == ' ' || c == '$' || c == '%' ||
         c == '*' || c == '+' || c == '-' || c == '.' || c == '/' || c == ':';
}

// Splits UTF-8 into characters; a byte that does not start a valid sequence stands alone.
std::vector<Character> characters_of(std::string_view text) {
  std::vector<Character> out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b0 = static_cast<std::uint8_t>(text[i]);
    std::size_t length = 1;
    char32_t cp = b0;
    // C0 and C1 could only begin overlong forms and F5 upwards lies past U+10FFFF, so such bytes
    // keep length 1.
    if (b0 >= 0xC2 && b0 <= 0xF4) {
      const std::size_t need = b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
      char32_t value = b0 & (need == 2 ? 0x1F : need == 3 ? 0x0F : 0x07);
      // Tested before the loop, so a sequence cut off by the end of the text is not read past it.
      bool ok = i + need <= text.size();
      for (std::size_t k = 1; ok && k < need; ++k) {
        const auto b = static_cast<std::uint8_t>(text[i + k]);
        ok = (b & 0xC0) == 0x80;
        value = (value << 6) | (b & 0x3F);
      }
      // Rejects overlong forms: E0 80 80 decodes to 0, below 0x800, so each of its three bytes
      // ends up alone.
      const char32_t minimum = need == 2 ? 0x80 : need == 3 ? 0x800 : 0x10000;
      if (ok && value >= minimum && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF)) {
        length = need;
        cp = value;
      }
    }
    Character c;
    c.offset = i;
    c.length = length;
    // A lone byte of 0x80 or more gets no flag at all, which leaves byte mode as its only choice.
    if (length == 1 && b0 < 0x80) {
      c.numeric = b0 >= '0' && b0 <= '9';
      c.alphanumeric = is_alphanumeric(static_cast<char>(b0));
    } else if (length > 1) {
      c.kanji = kanji_code(cp);
    }
    out.push_back(c);
    i += length;
  }
  return out;
}

int version_group(int version) { return version <= 9 ? 0 : version <= 26 ? 1 : 2; }

int count_bits(Mode mode, int version) {
  // Rows are indexed by the value of Mode and columns by version group, so the order of the enum
  // matters here.
  static constexpr int widths[4][3] = {{10, 12, 14}, {9, 11, 13}, {8, 16, 16}, {8, 10, 12}};
  return widths[static_cast<int>(mode)][version_group(version)];
}

// Search states: the mode of the segment being filled, with how many characters of an
// unfinished group (three digits, two alphanumerics) it holds.
enum State : int { n0, n1, n2, a0, a1, b, k, state_count };
// The comparisons rely on the order of State: numeric states first, then alphanumeric, byte and
// kanji.
constexpr Mode mode_of(int s) {
  return s <= n2 ? Mode::numeric : s <= a1 ? Mode::alphanumeric : s == b ? Mode::byte : Mode::kanji;
}

}  // namespace

std::vector<Segment> choose_segments(std::string_view text, int version) {
  const auto chars = characters_of(text);
  const std::size_t n = chars.size();
  constexpr std::size_t infinite = std::numeric_limits<std::size_t>::max() / 2;
  // cost[i][s]: fewest bits for the first i characters ending in state s.
  std::vector<std::array<std::size_t, state_count>> cost(n + 1);
  // How each state was reached: the previous state, and whether a new segment began.
  std::vector<std::array<std::int8_t, state_count>> from(n + 1);
  std::vector<std::array<bool, state_count>> opened(n + 1);
  // With no finite state before the first character, extend cannot apply there and a segment has
  // to be opened.
  cost[0].fill(infinite);
  std::array<std::size_t, 4> header{};
  for (int m = 0; m < 4; ++m)
    header[m] = 4 + static_cast<std::size_t>(count_bits(static_cast<Mode>(m), version));

  for (std::size_t i = 0; i < n; ++i) {
    const auto& here = cost[i];
    auto& next = cost[i + 1];
    next.fill(infinite);
    // The cheapest state to end the previous segment in (none before the first character).
    int best_prev = -1;
    std::size_t best = i == 0 ? 0 : infinite;
    for (int s = 0; s < state_count && i > 0; ++s)
      if (here[s] < best) {
        best = here[s];
        best_prev = s;
      }
    // Starts a new segment after the cheapest previous state, paying for its mode indicator and
    // count field.
    auto open = [&](int to, Mode m, std::size_t bits) {
      const std::size_t total = best + header[static_cast<int>(m)] + bits;
      if (total < next[to]) {
        next[to] = total;
        from[i + 1][to] = static_cast<std::int8_t>(best_prev);
        opened[i + 1][to] = true;
      }
    };
    // Continues the current segment without a header, and replaces an opened one only when
    // strictly cheaper.
    auto extend = [&](int to, int prev, std::size_t bits) {
      if (here[prev] < infinite && here[prev] + bits < next[to]) {
        next[to] = here[prev] + bits;
        from[i + 1][to] = static_cast<std::int8_t>(prev);
        opened[i + 1][to] = false;
      }
    };
    const auto& c = chars[i];
    // Digits cost 4, 3 and 3 bits, so a full group of three makes 10. The digits 12345 cost 4 + 3
    // + 3 + 4 + 3 = 17.
    if (c.numeric) {
      open(n1, Mode::numeric, 4);
      extend(n1, n0, 4);
      extend(n2, n1, 3);
      extend(n0, n2, 3);
    }
    // The first of a pair costs 6 bits and the second 5, which makes 11 for two.
    if (c.alphanumeric) {
      open(a1, Mode::alphanumeric, 6);
      extend(a1, a0, 6);
      extend(a0, a1, 5);
    }
    // Byte mode accepts every character, so each row after the first has a finite state and the
    // walk back can't get stuck.
    open(b, Mode::byte, 8 * c.length);
    extend(b, b, 8 * c.length);
    if (c.kanji) {
      open(k, Mode::kanji, 13);
      extend(k, k, 13);
    }
  }

  if (n == 0) return {};
  int state = 0;
  for (int s = 1; s < state_count; ++s)
    if (cost[n][s] < cost[n][state]) state = s;

  std::vector<int> state_at(n);
  std::vector<bool> starts(n);
  // Row i describes character i - 1. The opened flag must be read before state moves on to its
  // predecessor.
  for (std::size_t i = n; i > 0; --i) {
    state_at[i - 1] = state;
    starts[i - 1] = opened[i][state];
    state = from[i][state];
  }

  std::vector<Segment> segments;
  for (std::size_t i = 0; i < n; ++i) {
    const Mode m = mode_of(state_at[i]);
    // The first character always opened a segment, so back() below has one to return.
    if (starts[i]) segments.push_back(Segment{m, 0, {}});
    auto& seg = segments.back();
    const auto& c = chars[i];
    if (m == Mode::kanji) {
      // High byte first; two payload bytes count as one character.
      seg.payload.push_back(static_cast<std::uint8_t>(*c.kanji >> 8));
      seg.payload.push_back(static_cast<std::uint8_t>(*c.kanji & 0xFF));
      seg.count += 1;
    } else {
      for (std::size_t j = 0; j < c.length; ++j)
        seg.payload.push_back(static_cast<std::uint8_t>(text[c.offset + j]));
      seg.count += m == Mode::byte ? c.length : 1;
    }
  }
  return segments;
}

std::optional<std::size_t> bit_length(const std::vector<Segment>& segments, int version) {
  std::size_t bits = 0;
  for (const auto& seg : segments) {
    const int width = count_bits(seg.mode, version);
    // A 10-bit field holds at most 1023, so a count of 1024 is refused.
    if (seg.count >= (std::size_t{1} << width)) return std::nullopt;
    bits += 4 + static_cast<std::size_t>(width);
    switch (seg.mode) {
      case Mode::numeric:
        // One leftover digit takes 4 bits and two take 7: five digits give 10 + 7 = 17, as in the
        // search.
        bits += 10 * (seg.count / 3) + (seg.count % 3 == 0 ? 0 : seg.count % 3 == 1 ? 4 : 7);
        break;
      case Mode::alphanumeric:
        bits += 11 * (seg.count / 2) + 6 * (seg.count % 2);
        break;
      case Mode::byte:
        bits += 8 * seg.count;
        break;
      case Mode::kanji:
        bits += 13 * seg.count;
        break;
    }
  }
  return bits;
}

}  // namespace quillimar::qrcode
