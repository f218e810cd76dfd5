#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/command.h"
#include "cli/console_platform.h"
#include "cli/os/console.h"
#include "cli/terminal_qr.h"
#include "core/engine/safe_name.h"
#include "core/scan/picture.h"
#include "core/scan/reader.h"
#include "core/engine/engine.h"
#include "core/i18n/i18n.h"
#include "core/qr/code_link.h"
#include "core/qrcode/qrcode.h"
#include "core/text/shown.h"
#include "core/text/utf8.h"
#include "core/text/utf16.h"
#include "app/log/log_file.h"
#include "app/settings/settings.h"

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

// What a session sends and where it saves, from the command line.
struct SessionOptions {
  std::vector<std::filesystem::path> send;
  std::vector<std::string> texts;
  std::optional<std::filesystem::path> download_dir;
  bool leave_when_done = false;
};

constexpr const char* session_options_usage =
    "[--send PATH...] [--text TEXT] [--download-dir FOLDER] [--leave-when-done]";
#define SESSION_OPTIONS_HELP \
    "--send PATH...     send these files and folders once connected (more paths follow until\n" \
    "                   the next option)\n" \
    "--text TEXT        send this text once connected (may be given more than once)\n" \
    "--download-dir DIR save what arrives here instead of the download folder of the settings\n" \
    "--leave-when-done  end the session once everything given was sent\n" \
    "While connected, a line typed on standard input that names existing files or folders\n" \
    "sends them; any other line is sent as a text. Received texts are printed; a progress\n" \
    "line on standard error shows each batch."

// Reads the session option at args[i] (moving i past its values). 1: read, 0: not a
// session option, -1: bad use (said on stderr).
int read_session_option(const Args& args, std::size_t& i, SessionOptions& o, const char* command) {
  const std::string& a = args[i];
  if (a == "--send") {
    std::size_t added = 0;
    while (i + 1 < args.size() && !args[i + 1].starts_with("--")) {
      o.send.push_back(text::path_from_utf8(args[++i]));
      ++added;
    }
    if (added == 0) {
      std::fprintf(stderr, "quillimar %s: --send takes one or more paths\n", command);
      return -1;
    }
    return 1;
  }
  if ((a == "--text" || a == "--download-dir") && i + 1 >= args.size()) {
    std::fprintf(stderr, "quillimar %s: %s takes a value\n", command, a.c_str());
    return -1;
  }
  if (a == "--text") {
    o.texts.push_back(args[++i]);
    return 1;
  }
  if (a == "--download-dir") {
    o.download_dir = text::path_from_utf8(args[++i]);
    return 1;
  }
  if (a == "--leave-when-done") {
    o.leave_when_done = true;
    return 1;
  }
  return 0;
}

// A typed line: the paths it names when they all exist, else a text.
engine::EngineCommand command_for_line(const std::string& line) {
  const std::string trimmed(text::trim_white_space(line));
  std::error_code error;
  if (std::filesystem::exists(text::path_from_utf8(trimmed), error)) {
    return engine::command::SendPaths{{text::path_from_utf8(trimmed)}};
  }
  std::vector<std::filesystem::path> paths;
  std::size_t at = 0;
  while (at < trimmed.size()) {
    const std::size_t space = trimmed.find(' ', at);
    const std::string word = trimmed.substr(at, space == std::string::npos ? std::string::npos : space - at);
    if (!word.empty()) {
      if (!std::filesystem::exists(text::path_from_utf8(word), error)) return engine::command::SendText{line};
      paths.push_back(text::path_from_utf8(word));
    }
    if (space == std::string::npos) break;
    at = space + 1;
  }
  return engine::command::SendPaths{std::move(paths)};
}

// The progress line on standard error: one line updated in place on a terminal, plain lines
// (one per item) otherwise.
class ProgressLine {
 public:
  ProgressLine() : terminal_(error_output_is_terminal()) {}

  void show(const std::optional<engine::TransferStatus>& t) {
    if (!t || t->note) {
      end();
      return;
    }
    const double percent =
        t->bytes_total > 0 ? 100.0 * static_cast<double>(t->bytes_done) / static_cast<double>(t->bytes_total) : 100.0;
    char numbers[160];
    std::snprintf(numbers, sizeof numbers, " %u/%u  %s of %s  %3.0f%%  %.1f MB/s", t->item_number, t->item_count,
                  i18n::format_size(t->bytes_done).c_str(), i18n::format_size(t->bytes_total).c_str(), percent,
                  t->speed_mb_per_s);
    const std::string name(text::first_characters(text::shown_line(t->item_name), 40));
    std::string line = std::string(t->direction == engine::Direction::sending ? "Sending " : "Receiving ") + name + numbers;
    if (terminal_) {
      const std::size_t width = line.size();
      if (width < last_width_) line.append(last_width_ - width, ' ');
      last_width_ = width;
      std::fprintf(stderr, "\r%s", line.c_str());
      open_ = true;
    } else if (t->item_number != last_item_ || !open_) {
      std::fprintf(stderr, "%s\n", line.c_str());
      last_item_ = t->item_number;
      open_ = true;
    }
    std::fflush(stderr);
  }

  void end() {
    if (open_ && terminal_) std::fprintf(stderr, "\n");
    open_ = false;
    last_item_ = 0;
    last_width_ = 0;
  }

 private:
  bool terminal_;
  bool open_ = false;
  std::uint32_t last_item_ = 0;
  std::size_t last_width_ = 0;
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
int run_session(engine::EngineCommand first, std::optional<std::uint32_t> peer, bool showing,
                const SessionOptions& options) {
  const app::Settings settings = app::load_settings();
  EventQueue events;
  auto [sender, receiver] = engine::make_channel<engine::EngineMessage>();
  engine::Sender<engine::EngineMessage> commands = sender;
  engine::StartRecord record{sender,
                             std::move(receiver),
                             settings.name,
                             options.download_dir.value_or(settings.download_dir),
                             settings.fast_skip_until,
                             settings.fast_failures,
                             settings.fast,
                             std::make_shared<ConsolePlatform>(peer),
                             [&events](engine::EngineEvent e) { events.push(std::move(e)); },
                             [](std::string line) { app::write_log_line(line); }};
  engine::EngineParts parts;
  parts.announce_own_address = showing;
  parts.log_salt = Bytes(app::process_log().salt().begin(), app::process_log().salt().end());
  std::thread thread = engine::start_engine_thread(std::move(record), std::move(parts));

  interrupted.store(false);
  auto previous = std::signal(SIGINT, on_interrupt);
  // What the command line gives waits in the queue until the other side is there.
  if (!options.send.empty()) commands.send(engine::EngineMessage{engine::command::SendPaths{options.send}});
  for (const std::string& t : options.texts) commands.send(engine::EngineMessage{engine::command::SendText{t}});
  commands.send(engine::EngineMessage{std::move(first)});
  // Lines typed while the session runs; the reader is left blocked on its input at the end.
  std::thread([lines = commands]() mutable {
    std::string line;
    while (std::getline(std::cin, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (text::trim_white_space(line).empty()) continue;
      lines.send(engine::EngineMessage{command_for_line(line)});
    }
  }).detach();
  ProgressLine progress;
  bool sent_something = false, idle_after_sending = false, leaving = false;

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
      std::fprintf(stderr, "%s\n", text::shown_line(problem->text).c_str());
      exit_code = 1;
      break;
    }
    if (auto* texts = std::get_if<engine::event::MessagesArrived>(&*event)) {
      progress.end();
      // What the phone sent is printed with its control characters made visible.
      for (const std::string& t : texts->texts) {
        std::printf("Message from %s:\n%s\n", text::shown_line(texts->from).c_str(), text::shown_lines(t).c_str());
      }
      std::fflush(stdout);
      continue;
    }
    if (auto* notify = std::get_if<engine::event::Notify>(&*event)) {
      progress.end();
      if (options.leave_when_done && idle_after_sending && !leaving) {
        leaving = true;
        commands.send(engine::EngineMessage{engine::EngineCommand{engine::command::Disconnect{}}});
      }
      std::printf("%s\n", text::shown_line(notify->title).c_str());
      if (!notify->body.empty()) std::printf("%s\n", text::shown_line(notify->body).c_str());
      std::fflush(stdout);
      continue;
    }
    auto* status = std::get_if<engine::event::Status>(&*event);
    if (status == nullptr) continue;
    const engine::StatusSnapshot& s = status->snapshot;
    progress.show(s.transfer);
    if (s.transfer && s.transfer->direction == engine::Direction::sending) sent_something = true;
    idle_after_sending = sent_something && !s.transfer && s.queued_files == 0 && s.queued_texts == 0;
    if (s.code_link && !code_printed) {
      print_code(s);
      code_printed = true;
    }
    if (!s.status_line.empty() && s.status_line != last_line) {
      std::printf("%s\n", text::shown_line(s.status_line).c_str());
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
  progress.end();
  commands.send(engine::EngineMessage{engine::EngineCommand{engine::command::Quit{}}});
  thread.join();
  std::signal(SIGINT, previous);
  return exit_code;
}

int show_code(const Args& args) {
  SessionOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const int read = read_session_option(args, i, options, "show-code");
    if (read < 0) return 2;
    if (read == 0) {
      std::fprintf(stderr, "usage: quillimar show-code %s\n", session_options_usage);
      return 2;
    }
  }
  return run_session(engine::command::ShowCode{}, std::nullopt, true, options);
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
  SessionOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const int read = read_session_option(args, i, options, "use-code");
    if (read < 0) return 2;
    if (read > 0) continue;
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
    std::fprintf(stderr, "usage: quillimar use-code (CODE-OR-LINK | --picture PICTURE) [--peer ADDRESS] %s\n",
                 session_options_usage);
    return 2;
  }
  if (picture) {
    code = code_from_picture(*code);
    if (!code) return 1;
  }
  return run_session(engine::command::UseCode{*code}, peer, false, options);
}

}  // namespace

Command show_code_command() {
  return {{"show-code"}, "[--send PATH...] [--text TEXT] [--download-dir FOLDER] [--leave-when-done]",
          "Show a code (QR code and typed code) for another device on this network, wait for it\n"
          "to connect, and stay connected until Ctrl-C or until the other side leaves.\n"
          "Exits 0 after a normal end, 1 when connecting failed.\n" SESSION_OPTIONS_HELP,
          show_code};
}

Command use_code_command() {
  return {{"use-code"},
          "(CODE-OR-LINK | --picture PICTURE) [--peer ADDRESS] [--send PATH...] [--text TEXT]\n"
          "    [--download-dir FOLDER] [--leave-when-done]",
          "Connect to the device that shows this code link or typed code (or the code in a\n"
          "picture file), at the address the link carries, the one given with --peer, or this\n"
          "machine. Stays connected until\n"
          "Ctrl-C or until the other side leaves. Exits 0 after a normal end, 1 when connecting\n"
          "failed, 2 for bad usage.\n" SESSION_OPTIONS_HELP,
          use_code};
}

}  // namespace quillimar::cli
