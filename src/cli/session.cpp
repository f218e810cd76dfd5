#include "cli/session.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "cli/command.h"
#include "cli/console_wording.h"
#include "cli/os/console.h"
#include "cli/os/interrupts.h"
#include "cli/progress_text.h"
#include "cli/say.h"
#include "cli/terminal_qr.h"
#include "cli/typed_lines.h"
#include "app/lan/discovery.h"
#include "app/lan/lan_platform.h"
#include "app/lan/offered_addresses.h"
#include "app/log/log_file.h"
#include "app/settings/settings.h"
#include "core/crypto/crypto.h"
#include "core/engine/engine.h"
#include "core/qr/code_link.h"
#include "core/qrcode/qrcode.h"
#include "core/text/shown.h"
#include "core/text/utf16.h"

namespace quillimar::cli {

namespace {

constexpr std::string_view no_computer_answered =
    "!No computer on this network answered for that code. If one shows it, give its address with "
    "--peer ADDRESS (show-code prints the whole command).";

// An event with the instant the engine gave it, so that speeds do not depend on when the
// console got round to it.
struct StampedEvent {
  engine::EngineEvent event;
  ProgressClock::time_point at;
};

class EventQueue {
 public:
  void push(engine::EngineEvent e) {
    {
      std::lock_guard lock(mutex_);
      events_.push_back({std::move(e), ProgressClock::now()});
    }
    changed_.notify_one();
  }
  // Ctrl+C, told by the thread that saw it.
  void interrupt() {
    {
      std::lock_guard lock(mutex_);
      interrupted_ = true;
    }
    changed_.notify_one();
  }
  // Waits for the next event or an interruption; an interruption is told once.
  std::optional<StampedEvent> pop(bool& interrupted) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !events_.empty() || interrupted_; });
    interrupted = std::exchange(interrupted_, false);
    if (events_.empty()) return std::nullopt;
    StampedEvent e = std::move(events_.front());
    events_.pop_front();
    return e;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<StampedEvent> events_;
  bool interrupted_ = false;
};

void print_code(const engine::StatusSnapshot& status) {
  if (const auto symbol = qrcode::encode(*status.code_link)) print_out(terminal_qr(*symbol));
  say(*status.code_link);
  if (status.typed_code) say(*status.typed_code);
  // The other computer finds this one by itself on most networks; where it can't, the
  // address does it.
  const std::string code = status.typed_code ? *status.typed_code : "'" + *status.code_link + "'";
  say("On the other computer, run:");
  for (const std::uint32_t address : app::lan::addresses_to_offer(app::net::local_addresses())) {
    say("  quillimar use-code " + code + " --peer " + qr::ipv4_text(address));
  }
}

// Answers the other computer's search while the code it can read is shown.
std::unique_ptr<app::lan::CodeAnswerer> answer_for(const std::string& code_link) {
  const std::optional<qr::CodeInfo> info = qr::parse_code_link(code_link);
  if (!info) return nullptr;
  std::optional<SecretBytes> secret = crypto::secret_from_hex(info->code_secret);
  if (!secret) return nullptr;
  return std::make_unique<app::lan::CodeAnswerer>(std::move(*secret), info->port,
                                                  [](const std::string& line) { app::write_log_line(line); });
}

void print_message(const engine::event::MessagesArrived& messages) {
  // What the other side sent is printed with its control characters made visible.
  for (const std::string& t : messages.texts) {
    say("Message from " + text::shown_line(messages.from) + ":");
    say(text::shown_lines(t));
  }
}

void print_notice(const engine::event::Notify& notice) {
  say(text::shown_line(notice.title));
  if (!notice.body.empty()) say(text::shown_line(notice.body));
}

// The console's side of one session: what it printed and what it learned, up to the exit code.
class SessionView {
 public:
  SessionView(const SessionOptions& options, engine::Sender<engine::EngineMessage> engine)
      : options_(options), engine_(std::move(engine)), progress_(error_output_is_terminal()) {}

  // False once the session is over.
  bool handle(const StampedEvent& stamped) {
    // Before anything else is printed the updating line is ended, or the new text would land on
    // it. FileDone needs no break, since BatchProgress gives the text for it itself.
    const engine::EngineEvent& event = stamped.event;
    if (const auto* problem = std::get_if<engine::event::Problem>(&event)) {
      print_err(progress_.break_line());
      complain(text::shown_line(problem->text), exit_failed);
      failed_ = true;
      return false;
    }
    if (const auto* file = std::get_if<engine::event::FileDone>(&event)) {
      print_err(progress_.on_file_done(*file, stamped.at));
    } else if (const auto* messages = std::get_if<engine::event::MessagesArrived>(&event)) {
      print_err(progress_.break_line());
      print_message(*messages);
    } else if (const auto* notice = std::get_if<engine::event::Notify>(&event)) {
      print_err(progress_.break_line());
      print_notice(*notice);
      // Judged by the flags of the last status handled, so a notice ends the session only if a
      // status showing empty queues came before it.
      leave_if_done();
    } else if (const auto* status = std::get_if<engine::event::Status>(&event)) {
      return show(status->snapshot, stamped.at);
    }
    return true;
  }

  // Only asks: the loop keeps handling events until a status reports Idle or a problem comes. The
  // flag makes repeated calls harmless, so Disconnect is sent once.
  void end_on_request() {
    if (asked_to_end_) return;
    asked_to_end_ = true;
    engine_.send(engine::EngineMessage{engine::EngineCommand{engine::command::Disconnect{}}});
  }

  // 0 after a normal end; 1 when connecting failed, a batch fell short, or the other side
  // left with work undone.
  int exit_code() const {
    // The order matters: a failure or short batch gives exit_failed even after an interrupt, while
    // an interrupt without one gives exit_ok even if work was left.
    if (failed_ || progress_.short_batches() > 0) return exit_failed;
    if (asked_to_end_) return exit_ok;
    return connected_ && !work_left_ ? exit_ok : exit_failed;
  }

  void finish() { print_err(progress_.break_line()); }

 private:
  bool show(const engine::StatusSnapshot& s, ProgressClock::time_point at) {
    print_err(progress_.on_status(s.transfer, at));
    // Remembered for the whole session, because a snapshot with no transfer and empty queues looks
    // the same before the first batch as after the last one.
    if (s.transfer && s.transfer->direction == engine::Direction::sending) sent_something_ = true;
    idle_after_sending_ = sent_something_ && !s.transfer && s.queued_files == 0 && s.queued_texts == 0;
    work_left_ = s.transfer || s.queued_files > 0 || s.queued_texts > 0;
    // The link stays in later snapshots, so the flag keeps the code from being printed with each
    // of them.
    if (s.code_link && !code_printed_) {
      print_err(progress_.break_line());
      print_code(s);
      code_printed_ = true;
    }
    if (!s.code_link) {
      // The answerer lives as long as snapshots carry a link; once the link is gone this computer
      // stops answering searches.
      answerer_.reset();
    } else if (!answerer_) {
      answerer_ = answer_for(*s.code_link);
    }
    if (!s.status_line.empty() && s.status_line != last_line_) {
      print_err(progress_.break_line());
      say(text::shown_line(s.status_line));
    }
    // Empty lines are remembered too, so the same text is printed again when an empty status line
    // came in between.
    last_line_ = s.status_line;
    // A session may report Idle before its first command takes effect. Only an Idle that follows
    // another phase ends it, so Idle, Connected, Idle stops at the third status.
    if (s.phase != engine::Phase::Idle) started_ = true;
    if (s.phase == engine::Phase::Connected) connected_ = true;
    return !(started_ && s.phase == engine::Phase::Idle);
  }

  // With --leave-when-done, the notice after the last batch ends the session.
  void leave_if_done() {
    if (!options_.leave_when_done || !idle_after_sending_ || asked_to_end_) return;
    end_on_request();
  }

  // A reference, so the options must outlive the view; run_session holds both until it returns.
  const SessionOptions& options_;
  engine::Sender<engine::EngineMessage> engine_;
  std::unique_ptr<app::lan::CodeAnswerer> answerer_;
  BatchProgress progress_;
  std::string last_line_;
  bool started_ = false, connected_ = false, code_printed_ = false, asked_to_end_ = false, failed_ = false;
  bool sent_something_ = false, idle_after_sending_ = false, work_left_ = false;
};

std::vector<std::filesystem::path> paths_of(const std::vector<std::string>& texts) {
  std::vector<std::filesystem::path> paths;
  for (const std::string& t : texts) paths.push_back(text::path_from_utf8(t));
  return paths;
}

// Says what the command line gives to send; a path that is not there ends the program before
// anything starts.
bool paths_to_send_exist(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    std::error_code error;
    // With an error code given, exists() returns false instead of throwing, so a path that cannot
    // be checked counts as missing. Paths before it have already been announced by then.
    if (!std::filesystem::exists(text::path_from_utf8(path), error)) {
      complain("no such file or folder: " + path, exit_usage);
      return false;
    }
    say("Will send: " + path);
  }
  return true;
}

}  // namespace

int run_session(engine::EngineCommand first, std::optional<std::uint32_t> peer, bool showing,
                const SessionOptions& options) {
  if (!paths_to_send_exist(options.send)) return exit_usage;
  const app::Settings settings = app::load_settings();
  EventQueue events;
  auto [sender, receiver] = engine::make_channel<engine::EngineMessage>();
  engine::Sender<engine::EngineMessage> commands = sender;
  engine::StartRecord record{sender,
                             std::move(receiver),
                             settings.name,
                             options.download_dir ? text::path_from_utf8(*options.download_dir) : settings.download_dir,
                             settings.fast_skip_until,
                             settings.fast_failures,
                             settings.fast,
                             std::make_shared<app::lan::LanPlatform>(peer, std::string(no_computer_answered)),
                             [&events](engine::EngineEvent e) { events.push(std::move(e)); },
                             [](std::string line) { app::write_log_line(line); }};
  engine::EngineParts parts;
  parts.announce_own_address = showing;
  parts.own_wording = console_texts;
  parts.log_salt = Bytes(app::process_log().salt().begin(), app::process_log().salt().end());
  std::thread thread = engine::start_engine_thread(std::move(record), std::move(parts));

  InterruptWatch interrupts([&events] { events.interrupt(); });
  // What the command line gives waits in the queue until the other side is there.
  if (!options.send.empty()) commands.send(engine::EngineMessage{engine::command::SendPaths{paths_of(options.send)}});
  for (const std::string& t : options.texts) commands.send(engine::EngineMessage{engine::command::SendText{t}});
  commands.send(engine::EngineMessage{std::move(first)});
  start_reading_typed_lines(commands);

  SessionView view(options, commands);
  for (;;) {
    bool interrupted = false;
    const auto event = events.pop(interrupted);
    if (interrupted) view.end_on_request();
    if (event && !view.handle(*event)) break;
  }
  view.finish();
  commands.send(engine::EngineMessage{engine::EngineCommand{engine::command::Quit{}}});
  thread.join();
  return view.exit_code();
}

}  // namespace quillimar::cli
