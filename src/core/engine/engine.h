#pragma once
// The transfer engine: owns the session, driven by one message at a time and by the clock.
// The "engine" thread only waits on the channel and calls in; tests drive it directly.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/engine/channel.h"
#include "core/engine/clock.h"
#include "core/engine/platform.h"
#include "core/engine/types.h"
#include "core/engine/workers.h"
#include "core/link/link.h"
#include "core/link/pairing.h"
#include "core/qr/code_info.h"

namespace quillimar::engine {

inline constexpr std::chrono::milliseconds loop_wait{250};
inline constexpr std::chrono::milliseconds progress_publish_every{200};
inline constexpr std::chrono::seconds firewall_hint_after{8};
inline constexpr std::chrono::seconds check_time_limit{10};
inline constexpr std::chrono::seconds goodbye_time_limit{6};
inline constexpr std::chrono::seconds linger_time{2};
inline constexpr std::size_t max_pc_name_characters = 40;
inline constexpr std::size_t max_queued_text_characters = 1'000'000;
inline constexpr const char* app_version = "1.0";
inline constexpr const char* protocol_number = "12";
inline constexpr const char* pairing_role = "PAIR";
inline constexpr const char* incoming_folder_name = ".quillimar-incoming";

struct StartRecord {
  Sender<EngineMessage> sender;
  Receiver<EngineMessage> receiver;
  std::string pc_name;
  std::filesystem::path download_folder;
  std::uint64_t fast_skip_until = 0;
  std::uint32_t fast_failures = 0;
  bool fast = true;
  std::shared_ptr<Platform> platform;
  std::function<void(EngineEvent)> event_sink;
  std::function<void(std::string)> log_sink;
};

// What tests replace; empty members mean the real thing.
struct EngineParts {
  EngineClock* clock = nullptr;
  Net* net = nullptr;
  std::unique_ptr<Workers> workers;
  link::LinkOptions link_options;
  // The console edition puts this machine's own address (h) into the code it shows, so the
  // other side knows where to connect on a shared network.
  bool announce_own_address = false;
};

// Progress samples of one batch, for the speed shown.
class SpeedSamples {
 public:
  void add(Instant at, std::uint64_t bytes);
  double mb_per_second(Instant now) const;

 private:
  std::deque<std::pair<Instant, std::uint64_t>> samples_;
};

class Engine {
 public:
  Engine(StartRecord record, EngineParts parts = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Loop start: cleans the incoming folder and publishes the first status.
  void begin();
  // One loop turn: waits up to `wait` (real time) for a message, handles it, checks the
  // timers and publishes status. False once the engine has stopped.
  bool turn(std::chrono::milliseconds wait = loop_wait);

  void handle(EngineMessage message);
  void check_timers(Instant now);
  void publish_status(Instant now);

  bool stopped() const { return stopped_; }
  Phase phase() const { return phase_; }
  SessionNumber session() const { return session_; }
  const std::string& pc_name() const { return pc_name_; }
  std::uint16_t listening_port() const { return listening_port_; }
  StatusSnapshot snapshot(Instant now) const;

 private:
  struct ShownCode {
    codes::CodeInfo info;
    std::string link;
    std::optional<std::string> typed_code;
    bool network_up = false;
  };
  struct PendingLink {
    std::shared_ptr<link::Link> link;
    std::uint32_t number = 0;
    link::PairingCheck check;
    Instant opened;
  };
  struct SessionLink {
    std::shared_ptr<link::Link> link;
    std::uint32_t number = 0;
    link::Role role = link::Role::showing;
    std::string peer_name;
    std::string peer_version;
  };

  // Commands.
  void on_command(EngineCommand command);
  void show_code();
  void use_code(const std::string& text);
  void cancel_connecting();
  void disconnect();
  void send_text(const std::string& text);
  void set_name(const std::string& name);
  void set_fast(bool on);
  void quit();

  // Connecting.
  void on_hosted(result::Hosted hosted);
  void on_incoming(result::Incoming incoming);
  void on_joined(result::Joined joined);
  void on_connected(result::Connected connected);
  bool open_link(os::Socket socket, link::Role role);
  void apply_check_result(link::CheckResult result);
  void after_pending_closed(const std::string& reason);
  void on_link(link::LinkMessage message);
  void on_pending_message(const link::MessageIn& message);
  void on_check_passed(std::string peer_name);
  void on_session_message(const link::MessageIn& message);
  void on_session_closed(const std::string& reason);
  void on_phone_hello(const std::string& text);
  void offer_fast();
  void check_connecting_timers(Instant now);

  // Ending.
  void end_session(std::optional<std::string> notification);
  void report_problem(const std::string& text);
  void clean_incoming_folder();

  void log(std::string line);
  void emit(EngineEvent event);
  Instant now() const { return clock_->now(); }
  std::string peer_name_or_default() const;
  std::string text(std::string_view key) const;

  // Start record.
  Sender<EngineMessage> sender_;
  Receiver<EngineMessage> receiver_;
  std::string pc_name_;
  std::filesystem::path download_folder_;
  std::uint64_t fast_skip_until_ = 0;
  std::uint32_t fast_failures_ = 0;
  bool fast_ = true;
  std::shared_ptr<Platform> platform_;
  std::function<void(EngineEvent)> event_sink_;
  std::function<void(std::string)> log_sink_;

  EngineClock* clock_;
  Net* net_;
  std::unique_ptr<Workers> workers_;
  link::LinkOptions link_options_;
  bool announce_own_address_ = false;

  Phase phase_ = Phase::Idle;
  SessionNumber session_ = 0;
  bool hosting_ = false;
  bool quitting_ = false;
  bool stopped_ = false;
  std::string status_line_;

  // Showing a code.
  std::optional<ShownCode> shown_;
  std::uint16_t listening_port_ = 0;
  std::shared_ptr<std::atomic<bool>> listener_stop_;
  bool connection_arrived_ = false;
  bool firewall_hint_given_ = false;

  // Using a code.
  std::optional<codes::CodeInfo> join_target_;
  bool typed_code_ = false;
  bool join_in_progress_ = false;
  Instant join_started_{};
  std::uint32_t join_limit_seconds_ = 75;

  // Links.
  std::uint32_t link_counter_ = 0;
  std::optional<PendingLink> pending_;
  std::optional<SessionLink> session_link_;
  std::string peer_name_;  // the phone's name once a check passed
  link::SessionState session_state_;
  std::optional<Instant> goodbye_at_;
  // Links let go of that may still deliver a last answer (BYEOK) before they are closed.
  std::vector<std::pair<std::shared_ptr<link::Link>, Instant>> lingering_;
  bool fast_offered_ = false;

  // The send queue's texts (files come with sending).
  std::vector<std::string> queued_texts_;
  bool paused_ = false;

  std::optional<StatusSnapshot> last_published_;
  Instant last_published_at_{};
};

// The "engine" thread's body: begins, then turns until stopped or every sender is gone.
void run_engine(Engine& engine);
std::thread start_engine_thread(StartRecord record, EngineParts parts = {});

}  // namespace quillimar::engine
