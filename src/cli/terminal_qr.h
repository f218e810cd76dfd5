#pragma once
#include <string>

#include "core/qrcode/qrcode.h"

namespace quillimar::cli {

struct TerminalStyle {
  bool colour = true;   // black on white with escape sequences, whatever the terminal's colours
  bool invert = false;  // without colour: draw the light modules (for light text on dark)
};

// The symbol with a four-module quiet zone, two modules per character cell (half blocks).
std::string terminal_qr(const qrcode::Symbol& symbol, TerminalStyle style = {});

}  // namespace quillimar::cli
