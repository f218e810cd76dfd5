/*
 * Draws a symbol as lines of text, taking two rows of modules at a time and choosing a full block,
 * a half block or a space for each pair.
 */
#include "cli/terminal_qr.h"

namespace quillimar::cli {

std::string terminal_qr(const qrcode::Symbol& symbol, TerminalStyle style) {
  constexpr int quiet = 4;
  const int n = symbol.size();
  const int side = n + 2 * quiet;
  auto dark = [&](int x, int y) {
    x -= quiet;
    y -= quiet;
    // Positions outside the symbol count as light, which is what makes the quiet zone.
    return x >= 0 && y >= 0 && x < n && y < n && symbol.dark(x, y);
  };
  // With colour (or plain) a printed block is dark; inverted, a printed block is light.
  const bool draw_dark = style.colour || !style.invert;
  std::string out;
  for (int y = 0; y < side; y += 2) {
    if (style.colour) out += "\x1b[30;107m";
    for (int x = 0; x < side; ++x) {
      const bool top = dark(x, y) == draw_dark;
      // A symbol of 21 modules has a side of 29, so the fifteenth and last line has no lower row
      // and that half stays blank.
      const bool bottom = y + 1 < side ? dark(x, y + 1) == draw_dark : false;
      out += top && bottom ? "\u2588" : top ? "\u2580" : bottom ? "\u2584" : " ";
    }
    if (style.colour) out += "\x1b[0m";
    out += '\n';
  }
  return out;
}

}  // namespace quillimar::cli
