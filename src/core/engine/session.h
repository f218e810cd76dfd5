#pragma once
// The session the engine's parts share: its number and phase, the session link and the
// phone's name, and what every part uses (the clock, the log, events, the workers). The
// parts read the start values; only the engine changes them.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/engine/start_record.h"
#include "core/engine/time_text.h"
#include "core/engine/types.h"
#include "core/engine/wording.h"
#include "core/engine/workers.h"
#include "core/link/link.h"
#include "core/link/pairing.h"
#include "core/os/socket.h"

namespace quillimar::engine {

struct SessionLink {
  std::shared_ptr<link::Link> link;
  std::uint32_t number = 0;
  link::Role role = link::Role::showing;
  std::string peer_name;
  std::string peer_version;
};

class Session {
 public:
  // Both are held, not copied: the engine changes the start values with commands.
  Session(const StartRecord& start, const EngineParts& parts)
      : start_(start), parts_(parts), wording_(parts.own_wording) {}

  Instant now() const { return parts_.clock->now(); }
  std::uint64_t unix_seconds() const { return parts_.clock->unix_seconds(); }
  void log(std::string line) const;
  void emit(EngineEvent event) const;
  Workers& workers() const { return *parts_.workers; }
  const StartRecord& start() const { return start_; }
  // Every sentence the parts show.
  const Wording& wording() const { return wording_; }
  // The code shown carries this PC's own address.
  bool announces_own_address() const { return parts_.announce_own_address; }

  SessionNumber number() const { return number_; }
  Phase phase() const { return phase_; }
  const std::string& status_line() const { return status_line_; }
  void set_status_line(std::string line) { status_line_ = std::move(line); }
  // A new session number: results of workers started before it are stale.
  void renumber() { ++number_; }
  void set_phase(Phase phase) { phase_ = phase; }

  // The session link, once a check passed; none while there is none.
  SessionLink* link() { return link_ ? &*link_ : nullptr; }
  const SessionLink* link() const { return link_ ? &*link_ : nullptr; }
  void set_link(SessionLink link) { link_ = std::move(link); }
  void drop_link() { link_.reset(); }
  // The session link's own link, to hand files to or take them from; none without one.
  link::Link* wire() const { return link_ ? link_->link.get() : nullptr; }
  // A session link that has not closed.
  bool link_open() const { return link_ && !link_->link->closed(); }
  // Queues a message on the session link; nothing without one.
  void send(std::string message) const;
  // Starts a link on the socket under the next link number; no link (and an error) when it fails.
  link::StartResult start_link(os::Socket socket, std::uint32_t& number);
  // The session's key, once the phone and this PC agreed one.
  link::SessionState& keys() { return keys_; }
  const link::SessionState& keys() const { return keys_; }

  // The phone's name once a check passed, else the one in the code used, else a default.
  std::string peer_name_or_default() const;
  // The phone's name once a check passed.
  const std::string& peer_name() const { return peer_name_; }
  void set_peer_name(std::string name) { peer_name_ = std::move(name); }
  void set_name_in_code(std::optional<std::string> name) { name_in_code_ = std::move(name); }
  // A file or folder name as the engine's log lines hide it.
  std::string hidden(std::string_view path, bool folder) const;

  // Back to Idle under a new number; the session link must be gone already.
  void end();

 private:
  const StartRecord& start_;
  const EngineParts& parts_;
  Wording wording_;
  SessionNumber number_ = 0;
  Phase phase_ = Phase::Idle;
  std::string status_line_;
  std::uint32_t link_counter_ = 0;
  std::optional<SessionLink> link_;
  link::SessionState keys_;
  std::string peer_name_;
  std::optional<std::string> name_in_code_;
};

}  // namespace quillimar::engine
