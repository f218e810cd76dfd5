#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/command.h"
#include "cli/picture_code.h"
#include "cli/say.h"
#include "core/qr/classify.h"
#include "core/qr/code_link.h"
#include "core/qr/typed_code.h"

namespace quillimar::cli {

namespace {

// Scanned text is outside input: printed as a JSON string so control characters can't
// reach the terminal.
std::string quoted(const std::string& text) {
  // The -1 keeps the output on one line and false leaves non-ASCII letters readable. The replace
  // handler puts U+FFFD for bytes that aren't UTF-8, where the default handler would throw.
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void print_code_link(const qr::CodeInfo& info) {
  say("code link");
  say("  network name:  " + quoted(info.network_name));
  say("  passphrase:    " + quoted(info.passphrase));
  say("  code secret:   " + info.code_secret);
  say("  port:          " + std::to_string(info.port));
  say("  name:          " + (info.name ? quoted(*info.name) : std::string("(none)")));
  if (info.frequency != 0) say("  frequency:     " + std::to_string(info.frequency) + " MHz");
  if (info.phone_address) say("  phone address: " + qr::ipv4_text(*info.phone_address));
  say(std::string("  made by a PC:  ") + (info.made_by_pc ? "yes" : "no"));
}

int scan_picture(const std::string& path) {
  const auto text = code_in_picture(path);
  if (!text) return exit_failed;
  switch (qr::classify_scanned_text(*text)) {
    case qr::ScannedKind::TypedCode:
      say("typed code: " + qr::show_typed_code(*text));
      return exit_ok;
    case qr::ScannedKind::CodeLink:
      if (const auto info = qr::parse_code_link(*text)) {
        print_code_link(*info);
        return exit_ok;
      }
      break;
    case qr::ScannedKind::NotOurs:
      break;
  }
  return complain("not a code of ours: " + quoted(*text), exit_failed);
}

}  // namespace

void add_scan_command(Commands& commands) {
  auto path = std::make_shared<std::string>();
  commands
      .add(commands.program(), "scan", "Read a QR code from a picture file and print what it is.",
           "A code link with its fields, or a typed code. Exits 1 when the picture holds no code of ours.",
           [path] { return scan_picture(*path); })
      .add_option("PICTURE", *path, "a PNG, JPEG, BMP or GIF picture")
      ->required();
}

}  // namespace quillimar::cli
