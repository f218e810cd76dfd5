#pragma once
// What a part of the engine reaches of the rest: the clock, the log, events, the workers, the
// start values and the session link. Each part owns its own state and asks the engine,
// through this, for everything else.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "core/engine/time_text.h"
#include "core/engine/start_record.h"
#include "core/engine/types.h"
#include "core/engine/workers.h"
#include "core/link/link.h"
#include "core/link/pairing.h"
#include "core/os/socket.h"

namespace quillimar::engine {

class EngineContext {
 public:
  virtual ~EngineContext() = default;
  virtual Instant now() const = 0;
  virtual std::uint64_t unix_seconds() const = 0;
  virtual void log(std::string line) = 0;
  virtual void emit(EngineEvent event) = 0;
  virtual Workers& workers() = 0;
  virtual SessionNumber session() const = 0;
  // Held once by the engine; the name, the folder and the fast-switch values change with commands.
  virtual StartRecord& start() = 0;
  // Queues a message on the session link; nothing without one.
  virtual void send(std::string message) = 0;
  virtual bool has_session_link() const = 0;
  // A session link that has not closed.
  virtual bool session_link_open() const = 0;
  // The session link, to hand files to or take them from; none without one.
  virtual link::Link* session_link() = 0;
  // The session's key, once the phone and this PC agreed one.
  virtual const link::SessionState& session_state() const = 0;
  // Starts a link on the socket under the next link number; no link (and an error) when it fails.
  virtual link::StartResult start_link(os::Socket socket, std::uint32_t& number) = 0;
  virtual std::string peer_name_or_default() const = 0;
  // A file or folder name as the engine's log lines hide it.
  virtual std::string hidden(std::string_view path, bool folder) const = 0;

  // Catalogue texts that name the phone.
  using Pairs = std::initializer_list<std::pair<std::string_view, std::string>>;
  std::string with_name(std::string_view key, Pairs pairs = {}) const;
  std::string plural_with_name(std::string_view key, std::uint64_t n, Pairs pairs = {}) const;
};

}  // namespace quillimar::engine
