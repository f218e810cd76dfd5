#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/command.h"
#include "cli/say.h"
#include "core/qr/classify.h"
#include "core/qr/code_link.h"
#include "core/qr/typed_code.h"
#include "app/settings/settings.h"

namespace quillimar::cli {

namespace {

nlohmann::ordered_json code_json(const qr::UsableCode& code) {
  const qr::CodeInfo& info = code.info;
  nlohmann::ordered_json out;
  out["s"] = info.network_name;
  out["p"] = info.passphrase;
  out["k"] = info.code_secret;
  out["n"] = info.name ? nlohmann::ordered_json(*info.name) : nlohmann::ordered_json(nullptr);
  out["f"] = info.frequency != 0 ? nlohmann::ordered_json(info.frequency) : nlohmann::ordered_json(nullptr);
  out["port"] = info.port;
  out["h"] = info.phone_address ? nlohmann::ordered_json(qr::ipv4_text(*info.phone_address))
                                : nlohmann::ordered_json(nullptr);
  out["pc"] = info.made_by_pc;
  if (code.typed_code) out["typed"] = true;
  return out;
}

int parse_code(const std::string& text) {
  const auto code = qr::usable_code_from_text(text);
  if (!code) return complain("not a code", exit_failed);
  // Replacement instead of an exception for text that is not UTF-8.
  say(code_json(*code).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  return exit_ok;
}

int make_code() {
  const std::string typed = qr::make_typed_code();
  qr::CodeInfo info = qr::code_info_from_typed_code(typed);
  info.name = app::load_settings().name;
  say("typed code:   " + qr::show_typed_code(typed));
  say("network name: " + info.network_name);
  say("passphrase:   " + info.passphrase);
  say("code secret:  " + info.code_secret);
  say("code link:    " + qr::build_code_link(info));
  return exit_ok;
}

}  // namespace

void add_code_commands(Commands& commands) {
  CLI::App& code = commands.add_group(commands.program(), "code", "Read and make codes");
  // The option is bound to this string and the Run holds a pointer to it, so it outlives this
  // function and is filled by the time parse_code reads it.
  auto text = std::make_shared<std::string>();
  commands
      .add(code, "parse", "Read a code link or typed code and print what it carries as JSON.",
           "Fields: s, p, k, n, f, port, h, pc, and \"typed\": true for a typed code.\n"
           "Exits 1 with \"not a code\" when TEXT is neither.",
           [text] { return parse_code(*text); })
      .add_option("TEXT", *text, "a code link or a typed code such as ABCD-EFGH")
      ->required();
  commands.add(code, "make", "Make a fresh typed code and print it with its network and code link.",
               "The code link is the one this computer would show for port 47575.", make_code);
}

}  // namespace quillimar::cli
