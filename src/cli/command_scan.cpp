#include <cstdio>
#include <nlohmann/json.hpp>

#include "cli/command.h"
#include "core/qr/classify.h"
#include "core/qr/code_link.h"
#include "core/qr/typed_code.h"
#include "core/scan/picture.h"
#include "core/scan/reader.h"

namespace quillimar::cli {

namespace {

// Scanned text is outside input: printed as a JSON string so control characters can't
// reach the terminal.
std::string quoted(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

int scan_picture(const Args& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: quillimar scan PICTURE\n");
    return 2;
  }
  const auto frame = scan::load_picture(args[0]);
  if (!frame) {
    std::fprintf(stderr, "quillimar: couldn't read %s as a picture\n", args[0].c_str());
    return 1;
  }
  const auto text = scan::read_code_from_frame(*frame);
  if (!text) {
    std::printf("no code in the picture\n");
    return 1;
  }
  switch (codes::classify_scanned_text(*text)) {
    case codes::ScannedKind::TypedCode:
      std::printf("typed code: %s\n", codes::show_typed_code(*text).c_str());
      return 0;
    case codes::ScannedKind::CodeLink: {
      const auto info = codes::parse_code_link(*text);
      if (!info) break;
      std::printf("code link\n");
      std::printf("  network name:  %s\n", quoted(info->network_name).c_str());
      std::printf("  passphrase:    %s\n", quoted(info->passphrase).c_str());
      std::printf("  code secret:   %s\n", info->code_secret.c_str());
      std::printf("  port:          %u\n", static_cast<unsigned>(info->port));
      std::printf("  name:          %s\n", info->name ? quoted(*info->name).c_str() : "(none)");
      if (info->frequency != 0) std::printf("  frequency:     %u MHz\n", static_cast<unsigned>(info->frequency));
      if (info->phone_address) std::printf("  phone address: %s\n", codes::ipv4_text(*info->phone_address).c_str());
      std::printf("  made by a PC:  %s\n", info->made_by_pc ? "yes" : "no");
      return 0;
    }
    case codes::ScannedKind::NotOurs:
      break;
  }
  std::printf("not ours: %s\n", quoted(*text).c_str());
  return 1;
}

}  // namespace

Command scan_command() {
  return {{"scan"}, "PICTURE",
          "Read a QR code from a picture file and print what it is: a code link with its fields,\n"
          "a typed code, or \"not ours\". Exits 1 when the picture has no code of ours.",
          scan_picture};
}

}  // namespace quillimar::cli
