/*
 * Encodes a text as a QR code, optionally saves it as a BMP file, then draws it in the terminal
 * with a line about its version, size and mask. The parser fills one shared QrArgs, which the
 * callback hands to draw_qr once the command runs. The picture comes first, so when it can't be
 * written nothing is drawn.
 */
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "cli/command.h"
#include "cli/say.h"
#include "cli/terminal_qr.h"
#include "core/qrcode/qrcode.h"
#include "core/scan/picture.h"
#include "core/text/utf16.h"

namespace quillimar::cli {

namespace {

struct QrArgs {
  std::string text;
  bool plain = false;
  bool invert = false;
  std::optional<std::string> picture;
};

// Eight pixels per module, the drawn image's border included.
scan::Frame enlarged(const scan::Frame& image) {
  scan::Frame big;
  // The source has to be square: its width alone sets both sides, and its height isn't read.
  big.width = big.height = image.width * 8;
  const auto width = static_cast<std::size_t>(big.width);
  // Four bytes per pixel and no padding between rows: a 29 pixel wide image becomes 232 by 232
  // pixels, 215296 bytes.
  big.bgra.resize(width * width * 4);
  // Dividing by 8 picks the source pixel, so target columns 0 to 7 repeat source column 0 and 8 to
  // 15 repeat column 1.
  for (std::size_t y = 0; y < width; ++y)
    for (std::size_t x = 0; x < width; ++x)
      for (std::size_t c = 0; c < 4; ++c)
        big.bgra[(y * width + x) * 4 + c] = image.bgra[((y / 8) * static_cast<std::size_t>(image.width) + x / 8) * 4 + c];
  return big;
}

int draw_qr(const QrArgs& args) {
  const auto symbol = qrcode::encode(args.text);
  if (!symbol) return complain("the text is too long for a QR code", exit_failed);
  if (args.picture) {
    const auto bytes = scan::bmp_file(enlarged(qrcode::render_image(*symbol)));
    std::ofstream out(text::path_from_utf8(*args.picture), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open or write leaves the stream in a failed state, and flushing brings out errors
    // on bytes still buffered, so this one test covers all three.
    if (!out.flush()) return complain("couldn't write " + *args.picture, exit_failed);
  }
  TerminalStyle style;
  style.colour = !args.plain && !args.invert;
  style.invert = args.invert;
  print_out(terminal_qr(*symbol, style));
  say("version " + std::to_string(symbol->version()) + ", " + std::to_string(symbol->size()) + " x " +
      std::to_string(symbol->size()) + " modules, mask " + std::to_string(symbol->mask()));
  return exit_ok;
}

}  // namespace

void add_qr_command(Commands& commands) {
  auto args = std::make_shared<QrArgs>();
  CLI::App& qr = commands.add(
      commands.program(), "qr", "Draw TEXT as a QR code in the terminal.",
      "Error correction M, the smallest version. Without --plain or --invert the code is drawn\n"
      "black on white with colour sequences, whatever the terminal's colours.",
      [args] { return draw_qr(*args); });
  qr.add_option("TEXT", args->text, "the text to draw")->required();
  auto* plain = qr.add_flag("--plain", args->plain, "print without colours, dark modules as blocks");
  qr.add_flag("--invert", args->invert, "print the light modules as blocks, for light text on a dark terminal")
      ->excludes(plain);
  qr.add_option("--picture", args->picture, "also write the code as a BMP picture")->type_name("FILE.bmp");
}

}  // namespace quillimar::cli
