#include <cstdio>
#include <fstream>

#include "cli/command.h"
#include "cli/terminal_qr.h"
#include "core/qrcode/qrcode.h"
#include "core/scan/picture.h"

namespace quillimar::cli {

namespace {

int draw_qr(const Args& args) {
  TerminalStyle style;
  std::optional<std::string> text, picture;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--plain") {
      style.colour = false;
    } else if (args[i] == "--invert") {
      style.colour = false;
      style.invert = true;
    } else if (args[i] == "--picture" && i + 1 < args.size()) {
      picture = args[++i];
    } else if (!text && (args[i].empty() || args[i][0] != '-')) {
      text = args[i];
    } else {
      text.reset();
      break;
    }
  }
  if (!text) {
    std::fprintf(stderr, "usage: quillimar qr TEXT [--plain | --invert] [--picture FILE.bmp]\n");
    return 2;
  }
  const auto symbol = qrcode::encode(*text);
  if (!symbol) {
    std::fprintf(stderr, "quillimar: the text is too long for a QR code\n");
    return 1;
  }
  if (picture) {
    // Eight pixels per module, the drawn image's border included.
    const auto image = qrcode::render_image(*symbol);
    scan::Frame big;
    big.width = big.height = image.width * 8;
    big.bgra.resize(static_cast<std::size_t>(big.width) * static_cast<std::size_t>(big.height) * 4);
    for (int y = 0; y < big.height; ++y)
      for (int x = 0; x < big.width; ++x)
        for (int c = 0; c < 4; ++c)
          big.bgra[(static_cast<std::size_t>(y) * static_cast<std::size_t>(big.width) + static_cast<std::size_t>(x)) * 4 +
                   static_cast<std::size_t>(c)] =
              image.bgra[(static_cast<std::size_t>(y / 8) * static_cast<std::size_t>(image.width) +
                          static_cast<std::size_t>(x / 8)) * 4 + static_cast<std::size_t>(c)];
    const auto bytes = scan::bmp_file(big);
    std::ofstream out(*picture, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      std::fprintf(stderr, "quillimar: couldn't write %s\n", picture->c_str());
      return 1;
    }
  }
  std::fputs(terminal_qr(*symbol, style).c_str(), stdout);
  std::printf("version %d, %d x %d modules, mask %d\n", symbol->version(), symbol->size(), symbol->size(),
              symbol->mask());
  return 0;
}

}  // namespace

Command qr_command() {
  return {{"qr"}, "TEXT [--plain | --invert] [--picture FILE.bmp]",
          "Draw TEXT as a QR code in the terminal (error correction M, the smallest version).\n"
          "--plain prints without colours, dark modules as blocks; --invert prints the light\n"
          "modules as blocks, for light text on a dark terminal. --picture also writes the code\n"
          "as a BMP picture.",
          draw_qr};
}

}  // namespace quillimar::cli
