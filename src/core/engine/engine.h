#pragma once
// The transfer engine: owns the session, driven by one message at a time and by the clock.
// The "engine" thread only waits on the channel and calls in; tests drive it directly.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/engine/channel.h"
#include "core/engine/time_text.h"
#include "core/engine/connecting.h"
#include "core/engine/deadline.h"
#include "core/engine/fast_switch.h"
#include "core/engine/platform.h"
#include "core/engine/receiving.h"
#include "core/engine/reconnecting.h"
#include "core/engine/sending.h"
#include "core/engine/session.h"
#include "core/engine/start_record.h"
#include "core/engine/types.h"
#include "core/engine/workers.h"
#include "core/link/link.h"
#include "core/link/message.h"
#include "core/link/pairing.h"
#include "core/qr/code_info.h"

namespace quillimar::engine {

inline constexpr std::chrono::milliseconds progress_publish_every{200};
inline constexpr std::chrono::seconds goodbye_time_limit{6};
inline constexpr std::chrono::seconds linger_time{2};
// How long stopping waits for lingering links to write what they still hold.
inline constexpr std::chrono::seconds last_answer_time_limit{1};
inline constexpr std::size_t max_pc_name_characters = 40;
inline constexpr const char* app_version = "1.0";
inline constexpr const char* protocol_number = "12";
inline constexpr const char* pairing_role = "PAIR";

class Engine {
 public:
  Engine(StartRecord record, EngineParts parts = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Loop start: cleans the incoming folder and publishes the first status.
  void begin();
  // One loop turn: waits for a message until the next deadline (with none, for as long as it
  // takes), handles it, checks the timers and publishes status. False once the engine has stopped.
  bool turn();

  void handle(EngineMessage message);
  void check_timers(Instant now);
  void publish_status(Instant now);
  // The earliest instant at which check_timers or publish_status has something to do; none
  // while nothing waits on time.
  Deadline next_deadline() const;

  bool stopped() const { return stopped_; }
  Phase phase() const { return session_.phase(); }
  SessionNumber session() const { return session_.number(); }
  const std::string& pc_name() const { return start_.pc_name; }
  std::uint16_t listening_port() const { return connecting_.listening_port(); }
  StatusSnapshot snapshot(Instant now) const;

  // Takes a link whose check already passed as the session link and enters Connected, as a
  // passed check does. Tests use it with a fake link.
  void attach_checked_link(std::shared_ptr<link::Link> link, std::uint32_t number, std::string peer_name,
                           link::Role role = link::Role::showing, const std::string& peer = {});

 private:
  // Commands.
  void on_command(EngineCommand command);
  void show_code();
  void use_code(const std::string& text);
  void cancel_connecting();
  void disconnect();
  void set_name(const std::string& name);
  void quit();

  // The session link.
  void on_link(link::LinkMessage message);
  void on_session_message(const link::MessageIn& message);
  void on_session_closed(const std::string& reason);
  void on_bye();
  void on_phone_hello(const std::string& text);

  // Losing the session link and getting the phone back.
  // Takes the lost session link out; ends a session that never got going, else reconnects.
  // Does nothing unless a session link is up.
  void session_link_lost(const std::string& reason);
  void pause_batches();
  void on_back(const std::string& peer_name);
  void check_reconnecting(Instant now);

  // Batches of either side.
  bool on_batch_message(const link::MessageIn& message);
  void on_batch_offer(const link::Message& m);
  void on_cancel(const link::Message& m);

  // Ending.
  void end_session(std::optional<std::string> notification);
  void report_problem(const std::string& text);

  Instant now() const { return session_.now(); }
  void log(std::string line) const { session_.log(std::move(line)); }
  void emit(EngineEvent event) const { session_.emit(std::move(event)); }
  const Wording& words() const { return session_.wording(); }

  // What the fast switch is told of the rest of the session.
  SwitchFacts switch_facts() const;
  // This PC's queue as its next batch, when nothing of the session or the switch stands in the way.
  void offer_next_batch();
  // What a part asked for once it handled something.
  void carry_out(NextStep step);
  void carry_out(SwitchStep step);
  void carry_out(ConnectStep step);
  // The session link is up, nobody is leaving and nothing is coming in.
  bool may_offer() const;

  // What the engine was started with, held once; the name, the folder and the fast-switch
  // values change with commands.
  StartRecord start_;
  // What tests may replace, the real thing filled in where they left it empty.
  EngineParts parts_;

  Session session_{start_, parts_};
  bool quitting_ = false;
  bool stopped_ = false;

  std::optional<Instant> goodbye_at_;
  bool peer_leaving_ = false;
  // Links let go of that may still deliver a last answer (BYEOK) before they are closed.
  std::vector<std::pair<std::shared_ptr<link::Link>, Instant>> lingering_;

  FastSwitch fast_switch_{session_, {start_.fast, start_.fast_failures, start_.fast_skip_until}};
  Reconnecting reconnecting_{session_};
  Connecting connecting_{session_};
  Receiving receiving_{session_};
  Sending sending_{session_};

  std::optional<StatusSnapshot> last_published_;
  Instant last_published_at_{};
  // A status held back for the progress limit, or a speed shown that drops with time.
  Deadline status_due_;
};

// The "engine" thread's body: begins, then turns until stopped or every sender is gone.
void run_engine(Engine& engine);
std::thread start_engine_thread(StartRecord record, EngineParts parts = {});

}  // namespace quillimar::engine
