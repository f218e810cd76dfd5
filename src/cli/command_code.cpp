#include <cstdio>
#include <nlohmann/json.hpp>

#include "cli/command.h"
#include "core/qr/classify.h"
#include "core/qr/code_link.h"
#include "core/qr/typed_code.h"
#include "app/settings/settings.h"

namespace quillimar::cli {

namespace {

nlohmann::ordered_json code_json(const codes::UsableCode& code) {
  const codes::CodeInfo& info = code.info;
  nlohmann::ordered_json out;
  out["s"] = info.network_name;
  out["p"] = info.passphrase;
  out["k"] = info.code_secret;
  out["n"] = info.name ? nlohmann::ordered_json(*info.name) : nlohmann::ordered_json(nullptr);
  out["f"] = info.frequency != 0 ? nlohmann::ordered_json(info.frequency) : nlohmann::ordered_json(nullptr);
  out["port"] = info.port;
  out["h"] = info.phone_address ? nlohmann::ordered_json(codes::ipv4_text(*info.phone_address))
                                : nlohmann::ordered_json(nullptr);
  out["pc"] = info.made_by_pc;
  if (code.typed_code) out["typed"] = true;
  return out;
}

int parse_code(const Args& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: quillimar code parse TEXT\n");
    return 2;
  }
  const auto code = codes::usable_code_from_text(args[0]);
  if (!code) {
    std::fprintf(stderr, "not a code\n");
    return 1;
  }
  // Replacement instead of an exception for text that is not UTF-8.
  std::printf("%s\n", code_json(*code).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
  return 0;
}

int make_code(const Args& args) {
  if (!args.empty()) {
    std::fprintf(stderr, "usage: quillimar code make\n");
    return 2;
  }
  const std::string typed = codes::make_typed_code();
  codes::CodeInfo info = codes::code_info_from_typed_code(typed);
  info.name = app::load_settings().name;
  std::printf("typed code:   %s\n", codes::show_typed_code(typed).c_str());
  std::printf("network name: %s\n", info.network_name.c_str());
  std::printf("passphrase:   %s\n", info.passphrase.c_str());
  std::printf("code secret:  %s\n", info.code_secret.c_str());
  std::printf("code link:    %s\n", codes::build_code_link(info).c_str());
  return 0;
}

}  // namespace

Command code_parse_command() {
  return {{"code", "parse"}, "TEXT",
          "Read a code link or typed code and print what it carries as JSON (s, p, k, n, f, port,\n"
          "h, pc; \"typed\": true for a typed code). Exits 1 with \"not a code\" otherwise.",
          parse_code};
}

Command code_make_command() {
  return {{"code", "make"}, "",
          "Make a fresh typed code and print it with the network it derives and the code link\n"
          "this computer would show for port 47575.",
          make_code};
}

}  // namespace quillimar::cli
