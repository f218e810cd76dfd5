/*
 * Turns text into a QR symbol at error-correction level M and can draw it as an image. encode
 * picks segments and the first version that holds them, then builds the symbol under eight masks
 * and keeps the one with the lowest penalty. For each mask, make_symbol turns segments into data
 * bytes, adds error correction and lays the result into the modules that the function patterns
 * leave free. Grid's reserved layer must be complete before that, because placement, masking and
 * the capacity count all depend on it.
 */
#include <algorithm>
#include <array>
#include <cstdlib>
#include <stdexcept>

#include "core/qrcode/qrcode.h"

namespace quillimar::qrcode {

namespace {

// Level M: error-correction codewords per block and number of blocks, versions 1 to 40.
constexpr std::array<int, 41> ec_per_block = {
    0,  10, 16, 26, 18, 24, 16, 18, 22, 22, 26, 30, 22, 22, 24, 24, 28, 28, 26, 26, 26,
    26, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28};
// Both tables start with a 0 so that the version is the index. Version 1 has 26 codewords in all,
// less 10 * 1 for correction, which leaves 16 for data.
constexpr std::array<int, 41> block_count = {
    0,  1,  1,  1,  2,  2,  4,  4,  4,  5,  5,  5,  8,  9,  9,  10, 10, 11, 13, 14, 16,
    17, 17, 18, 20, 21, 23, 25, 26, 28, 29, 31, 33, 35, 37, 38, 40, 43, 45, 47, 49};

constexpr int level_m_bits = 0b00;

std::vector<int> alignment_positions(int version) {
  if (version == 1) return {};
  const int count = version / 7 + 2;
  const int size = 17 + 4 * version;
  // Version 32 is the exception: the formula would give 28, but its spacing is 26.
  const int step = version == 32 ? 26 : (version * 4 + count * 2 + 1) / (count * 2 - 2) * 2;
  std::vector<int> positions(static_cast<std::size_t>(count));
  positions[0] = 6;
  // Filled from the far edge, so an uneven gap falls next to the fixed 6. Version 7 has size 45
  // and step 16, giving 6, 22, 38.
  for (int i = count - 1, p = size - 7; i >= 1; --i, p -= step) positions[static_cast<std::size_t>(i)] = p;
  return positions;
}

// A module grid with a second layer marking the function patterns.
struct Grid {
  int size;
  std::vector<std::uint8_t> dark;
  // Set to 1 for modules that belong to function patterns; codewords and masks must leave these
  // alone.
  std::vector<std::uint8_t> reserved;

  explicit Grid(int n)
      : size(n), dark(static_cast<std::size_t>(n * n)), reserved(static_cast<std::size_t>(n * n)) {}
  std::size_t at(int x, int y) const { return static_cast<std::size_t>(y * size + x); }
  void set_function(int x, int y, bool is_dark) {
    dark[at(x, y)] = is_dark ? 1 : 0;
    reserved[at(x, y)] = 1;
  }
};

void draw_finder(Grid& g, int cx, int cy) {
  // Reaches one module beyond the 7x7 pattern to draw its light separator as well. The parts that
  // fall outside the grid are skipped.
  for (int dy = -4; dy <= 4; ++dy)
    for (int dx = -4; dx <= 4; ++dx) {
      const int x = cx + dx, y = cy + dy;
      if (x < 0 || y < 0 || x >= g.size || y >= g.size) continue;
      const int ring = std::max(std::abs(dx), std::abs(dy));
      g.set_function(x, y, ring != 2 && ring != 4);
    }
}

// Divides by the generator using XOR in place of subtraction. Shifting first makes room for the
// check bits, so the remainder can be combined with the shifted value by a plain OR.
std::uint32_t bch_remainder(std::uint32_t value, int value_bits, std::uint32_t generator, int generator_degree) {
  std::uint32_t r = value << generator_degree;
  for (int bit = value_bits + generator_degree - 1; bit >= generator_degree; --bit)
    if (r & (1u << bit)) r ^= generator << (bit - generator_degree);
  return r;
}

void draw_format(Grid& g, int mask) {
  const std::uint32_t data = static_cast<std::uint32_t>(level_m_bits << 3 | mask);
  // With mask 0 the data and its remainder are both 0, so the XOR is what keeps the format bits
  // from being all light.
  const std::uint32_t bits = ((data << 10) | bch_remainder(data, 5, 0x537, 10)) ^ 0x5412;
  auto bit = [&](int i) { return ((bits >> i) & 1) != 0; };
  const int n = g.size;
  // First copy, around the top-left finder. It steps over row 6 and column 6, which hold the
  // timing patterns.
  for (int i = 0; i <= 5; ++i) g.set_function(8, i, bit(i));
  g.set_function(8, 7, bit(6));
  g.set_function(8, 8, bit(7));
  g.set_function(7, 8, bit(8));
  for (int i = 9; i < 15; ++i) g.set_function(14 - i, 8, bit(i));
  // Second copy, split between the top-right and bottom-left finders.
  for (int i = 0; i < 8; ++i) g.set_function(n - 1 - i, 8, bit(i));
  for (int i = 8; i < 15; ++i) g.set_function(8, n - 15 + i, bit(i));
  g.set_function(8, n - 8, true);  // always dark
}

void draw_version(Grid& g, int version) {
  // Smaller symbols carry no version blocks.
  if (version < 7) return;
  const std::uint32_t bits =
      (static_cast<std::uint32_t>(version) << 12) | bch_remainder(static_cast<std::uint32_t>(version), 6, 0x1F25, 12);
  for (int i = 0; i < 18; ++i) {
    const bool d = ((bits >> i) & 1) != 0;
    const int a = g.size - 11 + i % 3, b = i / 3;
    g.set_function(a, b, d);
    g.set_function(b, a, d);
  }
}

void draw_function_patterns(Grid& g, int version) {
  const int n = g.size;
  // The timing lines run the full width and height, so they must be drawn first; finders and
  // alignment patterns then overwrite their share.
  for (int i = 0; i < n; ++i) {
    g.set_function(6, i, i % 2 == 0);
    g.set_function(i, 6, i % 2 == 0);
  }
  draw_finder(g, 3, 3);
  draw_finder(g, n - 4, 3);
  draw_finder(g, 3, n - 4);
  const auto positions = alignment_positions(version);
  // Version 1 has no positions, so the loops do not run and count - 1 is never evaluated at zero.
  const std::size_t count = positions.size();
  for (std::size_t i = 0; i < count; ++i)
    for (std::size_t j = 0; j < count; ++j) {
      // The three corners that hold finders get no alignment pattern.
      if ((i == 0 && j == 0) || (i == 0 && j == count - 1) || (i == count - 1 && j == 0)) continue;
      for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
          g.set_function(positions[i] + dx, positions[j] + dy, std::max(std::abs(dx), std::abs(dy)) != 1);
    }
  draw_format(g, 0);  // reserves the places; the real bits follow once the mask is known
  draw_version(g, version);
}

// GF(256) with the polynomial x^8 + x^4 + x^3 + x^2 + 1.
std::uint8_t gf_multiply(std::uint8_t a, std::uint8_t b) {
  unsigned r = 0;
  for (int i = 7; i >= 0; --i) {
    // Doubles r and, if bit 7 was set, folds the overflow back with 0x11D: 0x80 times 2 gives
    // 0x1D. Taking the bits of b from the top makes this a shift-and-add multiplication.
    r = (r << 1) ^ ((r >> 7) * 0x11D);
    r ^= ((b >> i) & 1u) * a;
  }
  return static_cast<std::uint8_t>(r);
}

// Generator coefficients without the leading 1, highest power first.
std::vector<std::uint8_t> rs_generator(int degree) {
  std::vector<std::uint8_t> g(static_cast<std::size_t>(degree), 0);
  g.back() = 1;
  std::uint8_t root = 1;
  for (int i = 0; i < degree; ++i) {
    // Multiplies the polynomial by (x - root) in place. Going upwards matters, because g[j + 1]
    // must still hold its old value when it is added. Degree 2 goes from {0, 1} to {1, 1} to {3,
    // 2}.
    for (std::size_t j = 0; j < g.size(); ++j) {
      g[j] = gf_multiply(g[j], root);
      if (j + 1 < g.size()) g[j] ^= g[j + 1];
    }
    root = gf_multiply(root, 0x02);
  }
  return g;
}

std::vector<std::uint8_t> rs_remainder(const std::uint8_t* data, std::size_t length, const std::vector<std::uint8_t>& gen) {
  std::vector<std::uint8_t> r(gen.size(), 0);
  for (std::size_t i = 0; i < length; ++i) {
    // One step of long division: the leading term is cancelled, the remainder moves up one place,
    // and the generator times factor is added. After the last byte r holds the correction
    // codewords.
    const std::uint8_t factor = data[i] ^ r.front();
    r.erase(r.begin());
    r.push_back(0);
    for (std::size_t j = 0; j < r.size(); ++j) r[j] ^= gf_multiply(gen[j], factor);
  }
  return r;
}

// Counts free modules by drawing the patterns, so capacity cannot drift from the real layout.
// Version 1 leaves 208, which is 26 codewords.
std::size_t raw_modules(int version) {
  Grid g(17 + 4 * version);
  draw_function_patterns(g, version);
  return static_cast<std::size_t>(std::count(g.reserved.begin(), g.reserved.end(), 0));
}

std::size_t total_codewords(int version) {
  // Built once, on the first call, because it draws the patterns of all forty versions. The
  // division drops leftover modules: version 2 has 359, so 44 codewords and 7 spare.
  static const auto table = [] {
    std::array<std::size_t, 41> t{};
    for (int v = 1; v <= 40; ++v) t[static_cast<std::size_t>(v)] = raw_modules(v) / 8;
    return t;
  }();
  return table[static_cast<std::size_t>(version)];
}

std::size_t data_codewords(int version) {
  return total_codewords(version) -
         static_cast<std::size_t>(ec_per_block[static_cast<std::size_t>(version)] *
                                  block_count[static_cast<std::size_t>(version)]);
}

class BitWriter {
 public:
  void put(std::uint32_t value, int bits) {
    // Highest bit first, one vector element per bit; bytes() packs them in the same order and
    // fills a partial last byte with zeros.
    for (int i = bits - 1; i >= 0; --i) bits_.push_back(static_cast<std::uint8_t>((value >> i) & 1));
  }
  std::size_t size() const { return bits_.size(); }
  std::vector<std::uint8_t> bytes() const {
    std::vector<std::uint8_t> out((bits_.size() + 7) / 8, 0);
    for (std::size_t i = 0; i < bits_.size(); ++i)
      out[i / 8] = static_cast<std::uint8_t>(out[i / 8] | (bits_[i] << (7 - i % 8)));
    return out;
  }

 private:
  std::vector<std::uint8_t> bits_;
};

// Expects a character from the 45-character alphanumeric set; ':' is the last, at 36 + 8 = 44.
int alphanumeric_value(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  static constexpr std::string_view rest = " $%*+-./:";
  return 36 + static_cast<int>(rest.find(static_cast<char>(c)));
}

std::vector<std::uint8_t> data_bytes(const std::vector<Segment>& segments, int version) {
  // These limits must match the version groups in encode, since the width of the count field
  // affects how many bits the segments take.
  const int group = version <= 9 ? 0 : version <= 26 ? 1 : 2;
  static constexpr int widths[4][3] = {{10, 12, 14}, {9, 11, 13}, {8, 16, 16}, {8, 10, 12}};
  BitWriter w;
  for (const auto& seg : segments) {
    const auto m = static_cast<int>(seg.mode);
    // The enum value serves both as the shift for the mode indicator and as the row in widths, so
    // the order of Mode matters.
    w.put(1u << m, 4);
    w.put(static_cast<std::uint32_t>(seg.count), widths[m][group]);
    const auto& p = seg.payload;
    switch (seg.mode) {
      case Mode::numeric:
        // Three digits take 10 bits, a remaining pair 7 and a single one 4: "1234567" becomes 123,
        // 456 and 7 in 24 bits.
        for (std::size_t i = 0; i < p.size(); i += 3) {
          const std::size_t take = std::min<std::size_t>(3, p.size() - i);
          std::uint32_t value = 0;
          for (std::size_t j = 0; j < take; ++j) value = value * 10 + static_cast<std::uint32_t>(p[i + j] - '0');
          w.put(value, take == 3 ? 10 : take == 2 ? 7 : 4);
        }
        break;
      case Mode::alphanumeric:
        // A pair shares 11 bits, so "AC" is 10 * 45 + 12 = 462; an odd last character takes 6.
        for (std::size_t i = 0; i < p.size(); i += 2) {
          if (i + 1 < p.size())
            w.put(static_cast<std::uint32_t>(alphanumeric_value(p[i]) * 45 + alphanumeric_value(p[i + 1])), 11);
          else
            w.put(static_cast<std::uint32_t>(alphanumeric_value(p[i])), 6);
        }
        break;
      case Mode::byte:
        for (auto c : p) w.put(c, 8);
        break;
      case Mode::kanji:
        for (std::size_t i = 0; i + 1 < p.size(); i += 2) {
          std::uint32_t code = static_cast<std::uint32_t>(p[i] << 8 | p[i + 1]);
          // Two offsets close the gap between the Shift JIS ranges: 0x9FFC packs to 5948 and
          // 0xE040, the start of the next range, to 5952.
          code -= code <= 0x9FFC ? 0x8140 : 0xC140;
          w.put((code >> 8) * 0xC0 + (code & 0xFF), 13);
        }
        break;
    }
  }
  const std::size_t capacity = data_codewords(version) * 8;
  if (w.size() > capacity) throw std::invalid_argument("segments do not fit the version");
  // The terminator shrinks when fewer than four bits are left. Capacity is a whole number of
  // bytes, so filling up the last byte cannot exceed it.
  w.put(0, static_cast<int>(std::min<std::size_t>(4, capacity - w.size())));
  w.put(0, static_cast<int>((8 - w.size() % 8) % 8));
  auto out = w.bytes();
  // The XOR flips pad between 0xEC and 0x11 until the data is exactly as long as
  // with_error_correction expects.
  for (std::uint8_t pad = 0xEC; out.size() < capacity / 8; pad ^= 0xEC ^ 0x11) out.push_back(pad);
  return out;
}

std::vector<std::uint8_t> with_error_correction(const std::vector<std::uint8_t>& data, int version) {
  const auto blocks = static_cast<std::size_t>(block_count[static_cast<std::size_t>(version)]);
  const auto ec = ec_per_block[static_cast<std::size_t>(version)];
  // Blocks differ by at most one byte, short ones first. Version 8 splits 154 bytes over 4 blocks
  // as 38, 38, 39, 39.
  const std::size_t short_length = data.size() / blocks;
  const std::size_t long_blocks = data.size() % blocks;
  const std::size_t short_blocks = blocks - long_blocks;
  const auto gen = rs_generator(ec);
  std::vector<std::vector<std::uint8_t>> data_blocks, ec_blocks;
  std::size_t offset = 0;
  for (std::size_t b = 0; b < blocks; ++b) {
    const std::size_t length = short_length + (b < short_blocks ? 0 : 1);
    data_blocks.emplace_back(data.begin() + static_cast<std::ptrdiff_t>(offset),
                             data.begin() + static_cast<std::ptrdiff_t>(offset + length));
    ec_blocks.push_back(rs_remainder(data.data() + offset, length, gen));
    offset += length;
  }
  std::vector<std::uint8_t> out;
  out.reserve(total_codewords(version));
  // Takes one byte from each block in turn, which spreads local damage over several blocks. The
  // extra round at short_length picks up the last byte of the long blocks.
  for (std::size_t i = 0; i <= short_length; ++i)
    for (const auto& block : data_blocks)
      if (i < block.size()) out.push_back(block[i]);
  for (std::size_t i = 0; i < static_cast<std::size_t>(ec); ++i)
    for (const auto& block : ec_blocks) out.push_back(block[i]);
  return out;
}

void place_codewords(Grid& g, const std::vector<std::uint8_t>& codewords) {
  const std::size_t total_bits = codewords.size() * 8;
  std::size_t i = 0;
  bool upward = true;
  // Walks two-module columns from right to left, alternately up and down, taking the right module
  // of each pair first.
  for (int right = g.size - 1; right >= 1; right -= 2) {
    // Moving to 5 keeps the remaining pairs aligned, ending with columns 1 and 0.
    if (right == 6) right = 5;  // the vertical timing pattern is skipped
    for (int step = 0; step < g.size; ++step) {
      const int y = upward ? g.size - 1 - step : step;
      for (int x = right; x >= right - 1; --x) {
        if (g.reserved[g.at(x, y)]) continue;
        if (i < total_bits) g.dark[g.at(x, y)] = (codewords[i / 8] >> (7 - i % 8)) & 1;
        ++i;  // remainder bits stay light
      }
    }
    upward = !upward;
  }
}

bool mask_hit(int mask, int x, int y) {
  switch (mask) {
    case 0: return (x + y) % 2 == 0;
    case 1: return y % 2 == 0;
    case 2: return x % 3 == 0;
    case 3: return (x + y) % 3 == 0;
    case 4: return (y / 2 + x / 3) % 2 == 0;
    case 5: return (x * y) % 2 + (x * y) % 3 == 0;
    case 6: return ((x * y) % 2 + (x * y) % 3) % 2 == 0;
    default: return ((x + y) % 2 + (x * y) % 3) % 2 == 0;
  }
}

// XOR makes this its own inverse. Reserved modules are spared so that the patterns stay readable.
void apply_mask(Grid& g, int mask) {
  for (int y = 0; y < g.size; ++y)
    for (int x = 0; x < g.size; ++x)
      if (!g.reserved[g.at(x, y)] && mask_hit(mask, x, y)) g.dark[g.at(x, y)] ^= 1;
}

int penalty_of(const std::vector<std::uint8_t>& dark, int n) {
  auto at = [&](int x, int y) { return dark[static_cast<std::size_t>(y * n + x)] != 0; };
  int score = 0;
  // Runs of five or more alike, and the finder-like 1:1:3:1:1 pattern with four light
  // modules on a side (outside the symbol counts as light), in rows and columns.
  for (int pass = 0; pass < 2; ++pass) {
    for (int line = 0; line < n; ++line) {
      auto cell = [&](int i) {
        if (i < 0 || i >= n) return false;
        return pass == 0 ? at(i, line) : at(line, i);
      };
      int run = 1;
      // Goes one step past the end so that a run touching the edge is scored too. Five alike cost
      // 3, seven cost 5.
      for (int i = 1; i <= n; ++i) {
        if (i < n && cell(i) == cell(i - 1)) {
          ++run;
        } else {
          if (run >= 5) score += 3 + (run - 5);
          run = 1;
        }
      }
      for (int i = -4; i + 6 < n + 4; ++i) {
        if (!(cell(i) && !cell(i + 1) && cell(i + 2) && cell(i + 3) && cell(i + 4) && !cell(i + 5) && cell(i + 6)))
          continue;
        const bool light_before = !cell(i - 1) && !cell(i - 2) && !cell(i - 3) && !cell(i - 4);
        const bool light_after = !cell(i + 7) && !cell(i + 8) && !cell(i + 9) && !cell(i + 10);
        // Costs 40 once, even when both sides are light.
        if (light_before || light_after) score += 40;
      }
    }
  }
  for (int y = 0; y + 1 < n; ++y)
    for (int x = 0; x + 1 < n; ++x) {
      const bool c = at(x, y);
      if (c == at(x + 1, y) && c == at(x, y + 1) && c == at(x + 1, y + 1)) score += 3;
    }
  const long long total = static_cast<long long>(n) * n;
  const long long dark_count = std::count(dark.begin(), dark.end(), std::uint8_t{1});
  // Integer division gives 10 points for each full 5% away from half dark: 54% costs nothing, 60%
  // costs 20.
  score += static_cast<int>(std::llabs(dark_count * 20 - total * 10) / total) * 10;
  return score;
}

}  // namespace

std::size_t data_capacity_bits(int version) { return data_codewords(version) * 8; }

// Throws std::invalid_argument for a version or mask out of range, and through data_bytes when the
// segments are too long.
Symbol make_symbol(const std::vector<Segment>& segments, int version, int mask) {
  if (version < 1 || version > 40 || mask < 0 || mask > 7) throw std::invalid_argument("bad version or mask");
  Grid g(17 + 4 * version);
  draw_function_patterns(g, version);
  place_codewords(g, with_error_correction(data_bytes(segments, version), version));
  apply_mask(g, mask);
  // Replaces the placeholder format bits with those for the real mask; a reader needs them to undo
  // the masking.
  draw_format(g, mask);
  Symbol s;
  s.version_ = version;
  s.mask_ = mask;
  s.size_ = g.size;
  s.modules_ = std::move(g.dark);
  s.segments_ = segments;
  return s;
}

int penalty(const Symbol& symbol) {
  std::vector<std::uint8_t> dark(static_cast<std::size_t>(symbol.size() * symbol.size()));
  for (int y = 0; y < symbol.size(); ++y)
    for (int x = 0; x < symbol.size(); ++x)
      dark[static_cast<std::size_t>(y * symbol.size() + x)] = symbol.dark(x, y) ? 1 : 0;
  return penalty_of(dark, symbol.size());
}

std::optional<Symbol> encode(std::string_view text) {
  int chosen = 0;
  std::vector<Segment> segments;
  for (int group_first : {1, 10, 27}) {
    const int group_last = group_first == 1 ? 9 : group_first == 10 ? 26 : 40;
    // Segments are chosen anew for each group, because wider count fields can change which split
    // is shortest.
    auto candidate = choose_segments(text, group_first);
    const auto bits = bit_length(candidate, group_first);
    if (!bits) continue;
    for (int v = group_first; v <= group_last; ++v)
      if (*bits <= data_capacity_bits(v)) {
        chosen = v;
        segments = std::move(candidate);
        break;
      }
    if (chosen != 0) break;
  }
  // Not even version 40 holds the text.
  if (chosen == 0) return std::nullopt;

  std::optional<Symbol> best;
  int best_penalty = 0;
  for (int mask = 0; mask < 8; ++mask) {
    auto symbol = make_symbol(segments, chosen, mask);
    const int p = penalty(symbol);
    // The strict comparison lets the lowest mask number win a tie.
    if (!best || p < best_penalty) {
      best_penalty = p;
      best = std::move(symbol);
    }
  }
  return best;
}

scan::Frame render_image(const Symbol& symbol) {
  const int n = symbol.size();
  scan::Frame image;
  // One pixel per module plus a light margin of two on each side: 21 modules give 25 pixels.
  image.width = image.height = n + 4;
  image.bgra.assign(static_cast<std::size_t>(image.width * image.height) * 4, 255);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      if (symbol.dark(x, y)) {
        auto* px = &image.bgra[(static_cast<std::size_t>(y + 2) * static_cast<std::size_t>(image.width) +
                                static_cast<std::size_t>(x + 2)) * 4];
        // Only the colour bytes go to black; alpha keeps the 255 from the fill.
        px[0] = px[1] = px[2] = 0;
      }
  return image;
}

}  // namespace quillimar::qrcode
