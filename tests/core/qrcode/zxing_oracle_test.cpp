#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

#include <string>

#include "core/qrcode/qrcode.h"
#include "support/code_pictures.h"

namespace quillimar::qrcode {
namespace {

struct OracleRead {
  std::string text;   // byte segments read as UTF-8, Kanji converted
  std::string bytes;  // what the symbol carries
  std::string ec_level;
};

std::optional<OracleRead> read_with_zxing(const Symbol& symbol) {
  const auto frame = testing::enlarged(render_image(symbol), 3, 6);
  std::vector<std::uint8_t> grey(static_cast<std::size_t>(frame.width * frame.height));
  for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = frame.bgra[i * 4];
  ZXing::ReaderOptions options;
  options.setFormats(ZXing::BarcodeFormat::QRCode);
  options.setCharacterSet(ZXing::CharacterSet::UTF8);
  const auto result = ZXing::ReadBarcode({grey.data(), frame.width, frame.height, ZXing::ImageFormat::Lum}, options);
  if (!result.isValid()) return std::nullopt;
  const auto& bytes = result.bytes();
  return OracleRead{result.text(), std::string(bytes.begin(), bytes.end()), result.ecLevel()};
}

std::string raw_payload(const Symbol& symbol) {
  std::string out;
  for (const auto& seg : symbol.segments()) out.append(seg.payload.begin(), seg.payload.end());
  return out;
}

// Shift JIS 0x815F is U+FF3C in Windows' code page 932, which the encoder follows, and the
// ASCII backslash in the table this reader converts with.
std::string with_fullwidth_backslash(std::string text) {
  for (std::size_t at; (at = text.find('\\')) != std::string::npos;) text.replace(at, 1, "\uFF3C");
  return text;
}

void expect_oracle_reads(std::string_view text, bool all_kanji = false) {
  const auto symbol = encode(text);
  ASSERT_TRUE(symbol.has_value());
  const auto read = read_with_zxing(*symbol);
  ASSERT_TRUE(read.has_value()) << "version " << symbol->version();
  EXPECT_EQ(all_kanji ? with_fullwidth_backslash(read->text) : read->text, text);
  EXPECT_EQ(read->bytes, raw_payload(*symbol));
  EXPECT_EQ(read->ec_level, "M");
}

TEST(QrOracle, ReadsTextsOfEveryKind) {
  const char* texts[] = {
      "0123456789012345678901234567890",
      "HELLO WORLD $%*+-./:",
      "hello, world",
      "a12345678901234567890",
      "Zoë's Laptop — Küche",
      "日本語の名前",
      "田中のPC laptop",
      "ABCDEFGHIJKLMNOP0123456789012345678901234567abcdef",
      "Рабочий компьютер бухгалтерии",
      "https://quillimar.example/qr#v=1&s=DIRECT-XY-Quillimar&p=0123456789abcdef&port=47575&k=00112233445566778899aabbccddeeff&n=%E7%B5%8C%E7%90%86&pc=1",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    expect_oracle_reads(text);
  }
}

TEST(QrOracle, ReadsEveryVersion) {
  for (int v = 1; v <= 40; ++v) {
    SCOPED_TRACE("version " + std::to_string(v));
    // Fills the version with a mixed text so every block layout is exercised.
    std::string text;
    while (true) {
      std::string longer = text + "ab12345678XYZ";
      const auto bits = bit_length(choose_segments(longer, v), v);
      // Stops when the next 13 characters would overflow the data capacity, or when no length can
      // be given. The text kept is less than one chunk short of full, and the version assertion
      // below confirms it did not fit a smaller version.
      if (!bits || *bits > data_capacity_bits(v)) break;
      text = std::move(longer);
    }
    if (text.empty()) text = "a";
    const auto symbol = encode(text);
    ASSERT_EQ(symbol->version(), v);
    expect_oracle_reads(text);
  }
}

TEST(QrOracle, ReadsEveryKanjiCharacterBack) {
  // All characters the encoder puts in Kanji mode, in symbols of up to 400 characters.
  std::u32string all;
  for (char32_t c = 0x80; c <= 0xFFFF; ++c)
    if (kanji_code(c)) all.push_back(c);
  ASSERT_GT(all.size(), 6000u);
  for (std::size_t start = 0; start < all.size(); start += 400) {
    std::string text;
    for (std::size_t i = start; i < std::min(all.size(), start + 400); ++i) {
      const char32_t c = all[i];
      if (c < 0x800) {
        text += static_cast<char>(0xC0 | (c >> 6));
      } else {
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      }
      text += static_cast<char>(0x80 | (c & 0x3F));
    }
    SCOPED_TRACE("from character " + std::to_string(start));
    const auto symbol = encode(text);
    ASSERT_TRUE(symbol.has_value());
    ASSERT_EQ(symbol->segments().size(), 1u);
    EXPECT_EQ(symbol->segments()[0].mode, Mode::kanji);
    expect_oracle_reads(text, true);
  }
}

}  // namespace
}  // namespace quillimar::qrcode
