#pragma once
// This computer's own network: a NetworkManager hotspot (access-point mode) that the phone
// joins, and taking it down.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/clock.h"
#include "core/engine/platform.h"
#include "linux/network/network_log.h"
#include "linux/network/network_manager.h"

namespace quillimar::linux_desktop::network {

using namespace std::chrono_literals;

inline constexpr auto hotspot_limit = 12s;
inline constexpr auto own_address_limit = 3s;
inline constexpr auto own_address_poll = 300ms;
// Past this a stop goes on without waiting for the add (a password prompt, say).
inline constexpr auto add_settles_within = 10s;

class Hotspot {
 public:
  Hotspot(std::shared_ptr<NetworkManager> nm, Clock& clock, NetworkLog log);
  Hotspot(const Hotspot&) = delete;
  Hotspot& operator=(const Hotspot&) = delete;

  // Takes a running hotspot down first; success carries this computer's address on the new
  // one when found. A start that fails leaves no connection of ours behind.
  engine::AddressResult start(const std::string& network_name, const std::string& passphrase);
  void stop();

 private:
  struct Slot {
    ObjectPath connection;
    ObjectPath device;
  };

  std::optional<std::string> bring_up(const Slot& slot, const ObjectPath& active);
  std::optional<std::uint32_t> own_address(const ObjectPath& active);
  // Takes our connection down when the slot still holds it.
  bool take_down(const ObjectPath& connection);
  bool take_down_now(const ObjectPath& connection);  // with taking_down_ held

  std::shared_ptr<NetworkManager> nm_;
  Clock& clock_;
  NetworkLog log_;
  std::mutex lock_;
  std::optional<Slot> slot_;
  // While NetworkManager adds the hotspot's connection: a stop meanwhile waits for it (a
  // while), so that it can take down what comes of it.
  std::condition_variable added_;
  bool adding_ = false;
  bool stop_asked_ = false;
  // Held for a whole take-down, so that a stop meanwhile (the program's last, before it ends)
  // returns only once the hotspot is gone.
  std::mutex taking_down_;
};

}  // namespace quillimar::linux_desktop::network
