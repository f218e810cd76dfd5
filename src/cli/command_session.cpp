#include <memory>
#include <optional>
#include <string>

#include "cli/command.h"
#include "cli/picture_code.h"
#include "cli/say.h"
#include "cli/session.h"
#include "core/qr/code_link.h"

namespace quillimar::cli {

namespace {

// A session command's page: how it starts, then what every session does.
std::string session_page(const std::string& start) {
  return start +
         "\nWhile connected, a line typed on standard input that names existing files or folders sends\n"
         "them; any other line is sent as a text. Received texts are printed. Progress goes to\n"
         "standard error: one updating line on a terminal, else one line per file and a summary.\n"
         "Exits 0 after a normal end; 1 when the code or connecting failed, the other side left with\n"
         "work undone, or a transfer fell short; 2 for bad usage.";
}

// The parser keeps references to the fields of options, so the object must outlive this call and
// stay at its address until parsing is done.
void add_session_options(CLI::App& command, SessionOptions& options) {
  command.add_option("--send", options.send, "send these files and folders once connected (more paths follow)")
      ->type_name("PATH");
  // Without allow_extra_args(false) a list option takes every following word up to the next
  // option. With it, "--text hi CODE" leaves CODE to be read as the code.
  command.add_option("--text", options.texts, "send this text once connected (may be given more than once)")
      ->type_name("TEXT")
      ->allow_extra_args(false);
  command.add_option("--download-dir", options.download_dir, "save what arrives here, not in the settings' folder")
      ->type_name("FOLDER");
  command.add_flag("--leave-when-done", options.leave_when_done, "end the session once everything given was sent");
}

struct UseCodeArgs {
  std::optional<std::string> code;
  std::optional<std::string> picture;
  std::optional<std::string> peer;
  SessionOptions session;
};

int use_code(const UseCodeArgs& args) {
  std::optional<std::string> code = args.code;
  if (args.picture) {
    code = code_in_picture(*args.picture);
    if (!code) return exit_failed;
  }
  if (!code) return complain("give a code link, a typed code or --picture PICTURE (see 'quillimar use-code --help')",
                             exit_usage);
  const auto peer = args.peer ? qr::parse_ipv4(*args.peer) : std::nullopt;
  return run_session(engine::command::UseCode{*code}, peer, false, args.session);
}

std::string ipv4_check(const std::string& text) {
  return qr::parse_ipv4(text) ? std::string() : "takes an IPv4 address such as 192.168.1.20, not \"" + text + "\"";
}

}  // namespace

void add_session_commands(Commands& commands) {
  auto shown = std::make_shared<SessionOptions>();
  CLI::App& show = commands.add(
      commands.program(), "show-code", "Show a code for another device on this network and wait for it.",
      session_page("Shows a QR code and a typed code with the command to run on another computer, answers\n"
                   "that computer's search for the code on this network, waits for it to connect, and stays\n"
                   "connected until Ctrl-C or until the other side leaves."),
      [shown] { return run_session(engine::command::ShowCode{}, std::nullopt, true, *shown); });
  add_session_options(show, *shown);

  auto used = std::make_shared<UseCodeArgs>();
  CLI::App& use = commands.add(
      commands.program(), "use-code", "Connect to the device that shows a code link or typed code.",
      session_page("Connects at the address given with --peer, else the one the code link carries, else\n"
                   "finds the computer that shows the code on this network (this one included), and stays\n"
                   "connected until Ctrl-C or until the other side leaves."),
      [used] { return use_code(*used); });
  auto* code = use.add_option("CODE", used->code, "a code link or typed code");
  use.add_option("--picture", used->picture, "use the code in this picture file")
      ->type_name("PICTURE")
      ->excludes(code);
  use.add_option("--peer", used->peer, "connect to this address whatever the code says")
      ->type_name("ADDRESS")
      ->check(CLI::Validator(ipv4_check, ""));
  add_session_options(use, used->session);
}

}  // namespace quillimar::cli
