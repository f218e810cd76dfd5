#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <string>

#include "core/qr/code_link.h"
#include "core/qrcode/qrcode.h"
#include "quirc.h"
#include "support/code_pictures.h"

namespace quillimar::qrcode {
namespace {

// Bytes a symbol holds at level M in byte mode, versions 1 to 40, as published in the standard.
constexpr std::array<int, 41> byte_capacity = {
    0,    14,   26,   42,   62,   84,   106,  122,  152,  180,  213,  251,  287,  331,
    362,  412,  450,  504,  560,  624,  666,  711,  779,  857,  911,  997,  1059, 1125,
    1190, 1264, 1370, 1452, 1538, 1628, 1722, 1809, 1911, 1989, 2099, 2213, 2331};

struct Decoded {
  std::string payload;
  int version = 0;
  int ecc_level = -1;
  int mask = -1;
};

// Reads a drawn symbol with quirc, scaled so every module is a few pixels.
std::optional<Decoded> read_with_quirc(const Symbol& symbol) {
  // Symbols over 100 modules wide, version 21 and up, are enlarged less, which keeps the largest
  // pictures small enough to read quickly.
  const auto frame = testing::enlarged(render_image(symbol), symbol.size() > 100 ? 2 : 4, 8);
  // The deleter frees the quirc object on each of the early returns below.
  std::unique_ptr<quirc, decltype(&quirc_destroy)> q(quirc_new(), &quirc_destroy);
  if (quirc_resize(q.get(), frame.width, frame.height) < 0) return std::nullopt;
  auto* buffer = quirc_begin(q.get(), nullptr, nullptr);
  // quirc wants one grey byte per pixel. The picture is black and white, so the green byte of each
  // BGRA pixel serves as the grey value.
  for (std::size_t i = 0; i < static_cast<std::size_t>(frame.width * frame.height); ++i) buffer[i] = frame.bgra[i * 4 + 1];
  quirc_end(q.get());
  // A second symbol found in the picture counts as a failed read, just like none.
  if (quirc_count(q.get()) != 1) return std::nullopt;
  auto code = std::make_unique<quirc_code>();
  auto data = std::make_unique<quirc_data>();
  quirc_extract(q.get(), 0, code.get());
  if (quirc_decode(code.get(), data.get()) != QUIRC_SUCCESS) return std::nullopt;
  // The length is passed on because a payload may hold zero bytes.
  return Decoded{std::string(reinterpret_cast<const char*>(data->payload), static_cast<std::size_t>(data->payload_len)),
                 data->version, data->ecc_level, data->mask};
}

// What a reader hands back: the segments' payloads (Kanji as Shift JIS).
std::string raw_payload(const Symbol& symbol) {
  std::string out;
  for (const auto& seg : symbol.segments()) out.append(seg.payload.begin(), seg.payload.end());
  return out;
}

// The failed ASSERT leaves only this helper, so a calling loop carries on with its next symbol.
// Comparing version and mask as well shows that the format details were drawn as the symbol
// reports them.
void expect_round_trip(const Symbol& symbol) {
  const auto decoded = read_with_quirc(symbol);
  ASSERT_TRUE(decoded.has_value()) << "version " << symbol.version();
  EXPECT_EQ(decoded->payload, raw_payload(symbol));
  EXPECT_EQ(decoded->version, symbol.version());
  EXPECT_EQ(decoded->ecc_level, QUIRC_ECC_LEVEL_M);
  EXPECT_EQ(decoded->mask, symbol.mask());
}

// For version 1, 14 bytes fit and the 15th moves the text to version 2; at version 40 the extra
// byte leaves nothing to encode into. The letter 'q' is outside the alphanumeric set, which keeps
// the text in byte mode. Sizes run from 21 to 177 modules.
TEST(QrEncoder, ByteTextsAtEveryVersionBoundaryTakeTheSmallestVersion) {
  for (int v = 1; v <= 40; ++v) {
    SCOPED_TRACE("version " + std::to_string(v));
    const std::string full(static_cast<std::size_t>(byte_capacity[static_cast<std::size_t>(v)]), 'q');
    const auto symbol = encode(full);
    ASSERT_TRUE(symbol.has_value());
    EXPECT_EQ(symbol->version(), v);
    EXPECT_EQ(symbol->size(), 17 + 4 * v);
    expect_round_trip(*symbol);
    const auto over = encode(full + "q");
    if (v < 40) {
      ASSERT_TRUE(over.has_value());
      EXPECT_EQ(over->version(), v + 1);
    } else {
      EXPECT_FALSE(over.has_value());
    }
  }
}

struct ModeCapacity {
  std::string_view name;
  std::string unit;  // one character of the mode
  int version;
  int capacity;      // characters at level M
};

class QrModeCapacity : public ::testing::TestWithParam<ModeCapacity> {};

// For "numeric1", 34 digits take 4 + 10 + 11 * 10 + 4 = 128 bits, exactly what version 1 holds at
// level M, so the 35th digit needs version 2.
TEST_P(QrModeCapacity, FillsTheVersionExactly) {
  const auto& c = GetParam();
  std::string text;
  // Capacity counts characters, not bytes: the Kanji unit is three bytes of UTF-8, so 8 of them
  // make a 24-byte text.
  for (int i = 0; i < c.capacity; ++i) text += c.unit;
  const auto symbol = encode(text);
  ASSERT_TRUE(symbol.has_value());
  EXPECT_EQ(symbol->version(), c.version);
  ASSERT_EQ(symbol->segments().size(), 1u);
  expect_round_trip(*symbol);
  const auto over = encode(text + c.unit);
  if (c.version == 40) {
    EXPECT_FALSE(over.has_value());
  } else {
    ASSERT_TRUE(over.has_value());
    EXPECT_EQ(over->version(), c.version + 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, QrModeCapacity,
    ::testing::Values(ModeCapacity{"numeric1", "7", 1, 34}, ModeCapacity{"alnum1", "Z", 1, 20},
                      ModeCapacity{"kanji1", "\xE6\x97\xA5", 1, 8}, ModeCapacity{"numeric10", "7", 10, 513},
                      ModeCapacity{"alnum10", "Z", 10, 311}, ModeCapacity{"kanji10", "\xE6\x97\xA5", 10, 131},
                      ModeCapacity{"numeric40", "7", 40, 5596}, ModeCapacity{"alnum40", "Z", 40, 3391},
                      ModeCapacity{"kanji40", "\xE6\x97\xA5", 40, 1435}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The modes are listed in text order, and neighbouring segments of one mode would show up as a
// mismatch.
struct TextCase {
  std::string_view name;
  std::string text;
  std::vector<Mode> modes;  // the expected segmentation
};

class QrTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(QrTexts, SegmentsAndRoundTrips) {
  const auto& c = GetParam();
  const auto symbol = encode(c.text);
  ASSERT_TRUE(symbol.has_value());
  std::vector<Mode> modes;
  for (const auto& seg : symbol->segments()) modes.push_back(seg.mode);
  EXPECT_EQ(modes, c.modes);
  expect_round_trip(*symbol);
}

using M = Mode;
// A switch of mode costs a new header, so it has to pay off. In version 1, "ab12cd" takes 60 bits
// as bytes but 77 when split in three. "a12345678901234567890" takes 180 bits as bytes and 20 + 81
// = 101 when the digits are split off, which also brings it down to version 1. Empty text gives a
// symbol with no segments that still has to decode.
INSTANTIATE_TEST_SUITE_P(
    Table, QrTexts,
    ::testing::Values(
        TextCase{"numeric", "0123456789012345678901234567890", {M::numeric}},
        TextCase{"alphanumeric", "HELLO WORLD $%*+-./:", {M::alphanumeric}},
        TextCase{"bytes", "hello, world", {M::byte}},
        TextCase{"short_digits_stay_in_bytes", "ab12cd", {M::byte}},
        TextCase{"long_digits_split_off", "a12345678901234567890", {M::byte, M::numeric}},
        TextCase{"utf8_name", "Zoë's Laptop — Küche", {M::byte}},
        TextCase{"kanji", "日本語の名前", {M::kanji}},
        TextCase{"kanji_then_latin", "田中のPC laptop", {M::kanji, M::byte}},
        TextCase{"mixed", "ABCDEFGHIJKLMNOP0123456789012345678901234567abcdef",
                 {M::alphanumeric, M::numeric, M::byte}},
        TextCase{"invalid_utf8", std::string("\xFF\xC3\x28 x", 5), {M::byte}},
        TextCase{"emoji", "party 🎉🎉", {M::byte}},
        TextCase{"empty", "", {}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Each character becomes two Shift JIS bytes, 93 FA and 96 7B, in place of three bytes of UTF-8.
TEST(QrEncoder, KanjiSegmentsCarryShiftJis) {
  const auto segments = choose_segments("日本", 1);
  ASSERT_EQ(segments.size(), 1u);
  EXPECT_EQ(segments[0].mode, Mode::kanji);
  EXPECT_EQ(segments[0].payload, (Bytes{0x93, 0xFA, 0x96, 0x7B}));
  EXPECT_FALSE(kanji_code(U'A').has_value());
  // Characters whose Shift JIS meaning differs between common tables stay in byte mode.
  EXPECT_FALSE(kanji_code(U'\u301C').has_value());
  EXPECT_FALSE(kanji_code(U'\uFF5E').has_value());
}

// Bits of a text written as one segment of one mode, the way single-mode encoders do.
std::optional<std::size_t> single_mode_bits(std::string_view text, int version) {
  // Digits are also alphanumeric, so numeric is tested first as the shorter form.
  const bool numeric = std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  const bool alnum = std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || std::string_view(" $%*+-./:").find(c) != std::string_view::npos;
  });
  const std::size_t n = text.size();
  // The width of the count field grows at versions 10 and 27, so the same text has three possible
  // lengths.
  const int group = version <= 9 ? 0 : version <= 26 ? 1 : 2;
  // Four bits name the mode, then comes the count, then 10 bits for three digits; one digit left
  // over takes 4 bits and two take 7. Eight digits in version 1 take 4 + 10 + 20 + 7 = 41 bits.
  if (numeric) return 4 + std::array{10, 12, 14}[group] + 10 * (n / 3) + std::array<std::size_t, 3>{0, 4, 7}[n % 3];
  if (alnum) return 4 + std::array{9, 11, 13}[group] + 11 * (n / 2) + 6 * (n % 2);
  return 4 + std::array{8, 16, 16}[group] + 8 * n;
}

// Every way to give each character a mode it allows, one segment per run: the true optimum.
std::size_t brute_force_bits(std::string_view text, int version) {
  std::vector<std::vector<Mode>> options;
  for (char c : text) {
    // Byte mode suits each character, so no option list is empty and the search has a result for
    // any text.
    std::vector<Mode> o{Mode::byte};
    if (c >= '0' && c <= '9') o.push_back(Mode::numeric);
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || std::string_view(" $%*+-./:").find(c) != std::string_view::npos)
      o.push_back(Mode::alphanumeric);
    options.push_back(o);
  }
  std::size_t best = SIZE_MAX;
  // One digit per character, naming its current option. Together they count through the
  // combinations like an odometer; nine digits with three options each make 19683 of them, which
  // is why the texts stay short.
  std::vector<std::size_t> pick(text.size(), 0);
  while (true) {
    std::vector<Segment> segments;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const Mode m = options[i][pick[i]];
      // Neighbours with the same mode share a segment and so pay for one header. The payload stays
      // empty; mode and count are what the length is worked out from here.
      if (segments.empty() || segments.back().mode != m) segments.push_back({m, 0, {}});
      segments.back().count++;
    }
    best = std::min(best, *bit_length(segments, version));
    // Raises the first digit; one that runs past its last option returns to 0 and carries to the
    // next. A carry out of the last digit means each combination has been tried.
    std::size_t i = 0;
    while (i < pick.size() && ++pick[i] == options[i].size()) pick[i++] = 0;
    if (i == pick.size()) break;
  }
  return best;
}

TEST(QrEncoder, SegmentationIsOptimalAndNeverLongerThanOneMode) {
  // The fixed seed and the plain remainder, instead of a library distribution, give the same texts
  // on each platform, so a failure can be repeated.
  std::mt19937 random(7);
  const std::string_view alphabets[] = {"0123456789", "0123456789ABCDEF", "09AZ:/a.", "0a", "A1b", "0123456789AZaz"};
  for (int round = 0; round < 400; ++round) {
    const auto alphabet = alphabets[static_cast<std::size_t>(round) % std::size(alphabets)];
    const std::size_t length = 1 + random() % 9;
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
    // One version from each of the three count-width groups.
    for (int version : {1, 10, 27}) {
      const auto bits = bit_length(choose_segments(text, version), version);
      ASSERT_TRUE(bits.has_value());
      EXPECT_EQ(*bits, brute_force_bits(text, version)) << text << " at version " << version;
      EXPECT_LE(*bits, *single_mode_bits(text, version)) << text;
    }
  }
}

// These texts are too long for the exhaustive search, so they are held to the weaker bound.
// Lengths end at 249, below the 255 an 8-bit count can hold. Many would not fit a version 1
// symbol, but only the bit lengths are compared.
TEST(QrEncoder, LongerTextsAreNeverLongerThanOneMode) {
  std::mt19937 random(11);
  const std::string_view alphabets[] = {"0123456789", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 $%*+-./:",
                                        "abcdefghijklmnopqrstuvwxyz0123456789&=#%-"};
  for (const auto alphabet : alphabets)
    for (int round = 0; round < 50; ++round) {
      std::string text;
      const std::size_t length = 10 + random() % 240;  // byte counts fit every version's field
      for (std::size_t i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
      for (int version : {1, 10, 27})
        EXPECT_LE(*bit_length(choose_segments(text, version), version), *single_mode_bits(text, version));
    }
}

TEST(QrEncoder, ChoosesTheMaskWithTheLowestPenalty) {
  for (const char* text : {"HELLO WORLD", "https://quillimar.example/qr#v=1", "0000000000000000000000000000"}) {
    const auto symbol = encode(text);
    ASSERT_TRUE(symbol.has_value());
    for (int mask = 0; mask < 8; ++mask) {
      // Segments and version are kept, so the mask alone makes the difference in penalty.
      const auto other = make_symbol(symbol->segments(), symbol->version(), mask);
      EXPECT_LE(penalty(*symbol), penalty(other)) << text << " mask " << mask;
      // On equal penalties the lowest mask number must win, which keeps the choice repeatable.
      if (penalty(other) == penalty(*symbol)) {
        EXPECT_LE(symbol->mask(), mask);
      }
      expect_round_trip(other);
    }
  }
}

TEST(QrEncoder, ImageHasALightBorderOfTwoModules) {
  const auto symbol = encode("https://quillimar.example/qr");
  ASSERT_TRUE(symbol.has_value());
  const auto image = render_image(*symbol);
  const int n = symbol->size();
  ASSERT_EQ(image.width, n + 4);
  ASSERT_EQ(image.height, n + 4);
  ASSERT_TRUE(image.valid());
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const auto* px = &image.bgra[static_cast<std::size_t>(y * image.width + x) * 4];
      const bool inside = x >= 2 && y >= 2 && x < n + 2 && y < n + 2;
      // The inside test comes first so that dark() is never asked about a module beyond the
      // symbol.
      const bool dark = inside && symbol->dark(x - 2, y - 2);
      const std::uint8_t want = dark ? 0 : 255;
      ASSERT_EQ(px[0], want);
      ASSERT_EQ(px[1], want);
      ASSERT_EQ(px[2], want);
      ASSERT_EQ(px[3], 255);
    }
  // The finder's corner module is dark, with the border light around it.
  EXPECT_TRUE(symbol->dark(0, 0));
}

TEST(QrEncoder, ThisPcsCodeLinksFitAndDecode) {
  // Forty characters of each script: the longest name a code carries.
  const std::string samples[] = {"W", "ÀÉÎÕÜàéîõü", "Рабочий компьютер ", "経理部の共有パソコン", "🎉", "مكتب المحاسبة "};
  for (const auto& sample : samples) {
    std::string name;
    for (std::size_t chars = 0, i = 0; chars < 40; ++chars) {
      do name += sample[i++ % sample.size()];
      while ((static_cast<unsigned char>(sample[i % sample.size()]) & 0xC0) == 0x80);
    }
    qr::CodeInfo info;
    info.network_name = "DIRECT-XY-Quillimar";
    info.passphrase = "0123456789abcdef";
    info.code_secret = "00112233445566778899aabbccddeeff";
    info.port = 47575;
    info.name = name;
    info.made_by_pc = true;
    const auto link = qr::build_code_link(info);
    const auto symbol = encode(link);
    ASSERT_TRUE(symbol.has_value()) << name;
    const auto decoded = read_with_quirc(*symbol);
    ASSERT_TRUE(decoded.has_value()) << name;
    EXPECT_EQ(decoded->payload, link);
    const auto parsed = qr::parse_code_link(decoded->payload);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->name, info.name);
  }
}

// Each text is one character over the version 40 limit: 2331 bytes and 5596 digits.
TEST(QrEncoder, TooLongTextsDoNotFit) {
  EXPECT_FALSE(encode(std::string(2332, 'x')).has_value());
  EXPECT_FALSE(encode(std::string(5597, '1')).has_value());
}

}  // namespace
}  // namespace quillimar::qrcode
