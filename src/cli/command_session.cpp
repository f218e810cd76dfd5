#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <deque>
#include <mutex>

#include "cli/command.h"
#include "cli/console_platform.h"
#include "cli/terminal_qr.h"
#include "core/scan/picture.h"
#include "core/scan/reader.h"
#include "core/engine/engine.h"
#include "core/i18n/i18n.h"
#include "core/qr/code_link.h"
#include "core/qrcode/qrcode.h"
#include "win/log/log_file.h"
#include "win/settings/settings.h"

namespace quillimar::cli {

namespace {

std::atomic<bool> interrupted{false};

extern "C" void on_interrupt(int) { interrupted.store(true); }

class EventQueue {
 public:
  void push(engine::EngineEvent e) {
    {
      std::lock_guard lock(mutex_);
      events_.push_back(std::move(e));
    }
    changed_.notify_one();
  }
  std::optional<engine::EngineEvent> pop(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, wait, [&] { return !events_.empty(); });
    if (events_.empty()) return std::nullopt;
    engine::EngineEvent e = std::move(events_.front());
    events_.pop_front();
    return e;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<engine::EngineEvent> events_;
};

void print_code(const engine::StatusSnapshot& status) {
  if (const auto symbol = qrcode::encode(*status.code_link)) {
    std::printf("%s", terminal_qr(*symbol).c_str());
  }
  std::printf("%s\n", status.code_link->c_str());
  if (status.typed_code) std::printf("%s\n", status.typed_code->c_str());
  std::fflush(stdout);
}

// Runs one session until it ends: 0 after a normal end, 1 when connecting failed.
int run_session(engine::EngineCommand first, std::optional<std::uint32_t> peer, bool showing) {
  const win::Settings settings = win::load_settings();
  EventQueue events;
  auto [sender, receiver] = engine::make_channel<engine::EngineMessage>();
  engine::Sender<engine::EngineMessage> commands = sender;
  engine::StartRecord record{sender,
                             std::move(receiver),
                             settings.name,
                             settings.download_dir,
                             settings.fast_skip_until,
                             settings.fast_failures,
                             settings.fast,
                             std::make_shared<ConsolePlatform>(peer),
                             [&events](engine::EngineEvent e) { events.push(std::move(e)); },
                             [](std::string line) { win::write_log_line(line); }};
  engine::EngineParts parts;
  parts.announce_own_address = showing;
  std::thread thread = engine::start_engine_thread(std::move(record), std::move(parts));

  interrupted.store(false);
  auto previous = std::signal(SIGINT, on_interrupt);
  commands.send(engine::EngineMessage{std::move(first)});

  int exit_code = 0;
  bool started = false, was_connected = false, code_printed = false, asked_to_end = false;
  std::string last_line;
  for (;;) {
    if (interrupted.load() && !asked_to_end) {
      asked_to_end = true;
      commands.send(engine::EngineMessage{engine::EngineCommand{engine::command::Disconnect{}}});
    }
    auto event = events.pop(std::chrono::milliseconds(100));
    if (!event) continue;
    if (auto* problem = std::get_if<engine::event::Problem>(&*event)) {
      std::fprintf(stderr, "%s\n", problem->text.c_str());
      exit_code = 1;
      break;
    }
    if (auto* notify = std::get_if<engine::event::Notify>(&*event)) {
      std::printf("%s\n", notify->title.c_str());
      if (!notify->body.empty()) std::printf("%s\n", notify->body.c_str());
      std::fflush(stdout);
      continue;
    }
    auto* status = std::get_if<engine::event::Status>(&*event);
    if (status == nullptr) continue;
    const engine::StatusSnapshot& s = status->snapshot;
    if (s.code_link && !code_printed) {
      print_code(s);
      code_printed = true;
    }
    if (!s.status_line.empty() && s.status_line != last_line) {
      std::printf("%s\n", s.status_line.c_str());
      std::fflush(stdout);
    }
    last_line = s.status_line;
    if (s.phase != engine::Phase::Idle) started = true;
    if (s.phase == engine::Phase::Connected) was_connected = true;
    if (started && s.phase == engine::Phase::Idle) {
      exit_code = was_connected || asked_to_end ? 0 : 1;
      break;
    }
  }
  commands.send(engine::EngineMessage{engine::EngineCommand{engine::command::Quit{}}});
  thread.join();
  std::signal(SIGINT, previous);
  return exit_code;
}

int show_code(const Args& args) {
  if (!args.empty()) {
    std::fprintf(stderr, "usage: quillimar show-code\n");
    return 2;
  }
  return run_session(engine::command::ShowCode{}, std::nullopt, true);
}

// The text of the code in a picture file, or nothing (with the reason on stderr).
std::optional<std::string> code_from_picture(const std::string& path) {
  const auto frame = scan::load_picture(path);
  if (!frame) {
    std::fprintf(stderr, "quillimar use-code: couldn't read %s as a picture\n", path.c_str());
    return std::nullopt;
  }
  auto text = scan::read_code_from_frame(*frame);
  if (!text) std::fprintf(stderr, "quillimar use-code: no code in %s\n", path.c_str());
  return text;
}

int use_code(const Args& args) {
  std::optional<std::string> code;
  std::optional<std::uint32_t> peer;
  bool picture = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--picture") {
      picture = true;
    } else if (args[i] == "--peer" && i + 1 < args.size()) {
      peer = codes::parse_ipv4(args[++i]);
      if (!peer) {
        std::fprintf(stderr, "quillimar use-code: --peer takes an IPv4 address such as 192.168.1.20\n");
        return 2;
      }
    } else if (!code) {
      code = args[i];
    } else {
      code.reset();
      break;
    }
  }
  if (!code) {
    std::fprintf(stderr, "usage: quillimar use-code (CODE-OR-LINK | --picture PICTURE) [--peer ADDRESS]\n");
    return 2;
  }
  if (picture) {
    code = code_from_picture(*code);
    if (!code) return 1;
  }
  return run_session(engine::command::UseCode{*code}, peer, false);
}

}  // namespace

Command show_code_command() {
  return {{"show-code"}, "",
          "Show a code (QR code and typed code) for another device on this network, wait for it\n"
          "to connect, and stay connected until Ctrl-C or until the other side leaves.\n"
          "Exits 0 after a normal end, 1 when connecting failed.",
          show_code};
}

Command use_code_command() {
  return {{"use-code"}, "(CODE-OR-LINK | --picture PICTURE) [--peer ADDRESS]",
          "Connect to the device that shows this code link or typed code (or the code in a\n"
          "picture file), at the address the link carries, the one given with --peer, or this\n"
          "machine. Stays connected until\n"
          "Ctrl-C or until the other side leaves. Exits 0 after a normal end, 1 when connecting\n"
          "failed, 2 for bad usage.",
          use_code};
}

}  // namespace quillimar::cli
