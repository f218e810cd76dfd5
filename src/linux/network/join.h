#pragma once
// Joining the phone's Wi-Fi network through NetworkManager, finding the phone's address on
// it, and leaving it for the connection the device had before. The guarded join (for the fast
// switch) never takes the device from another network.
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/clock.h"
#include "core/engine/platform.h"
#include "core/qr/code_info.h"
#include "desktop/wifi/joined_record.h"
#include "linux/network/network_log.h"
#include "linux/network/network_manager.h"

namespace quillimar::linux_desktop::network {

class PhoneNetwork {
 public:
  PhoneNetwork(std::shared_ptr<NetworkManager> nm, Clock& clock, NetworkLog log);
  PhoneNetwork(const PhoneNetwork&) = delete;
  PhoneNetwork& operator=(const PhoneNetwork&) = delete;

  // Leaves first, then joins; the phone's address, or an error text. A join that fails
  // leaves nothing of ours behind.
  engine::AddressResult join(const qr::CodeInfo& phone);
  engine::AddressResult join_guarded(const qr::CodeInfo& phone);
  // Deletes our connection and puts the device back on the one it was on; never fails.
  void leave();

 private:
  class Run;

  struct JoinedNetwork {
    ObjectPath connection;  // ours
    ObjectPath device;
    std::optional<ActiveConnection> previous;  // normal joins only
  };

  void leave(const JoinedNetwork& joined);  // with leaving_ held

  std::shared_ptr<NetworkManager> nm_;
  Clock& clock_;
  NetworkLog log_;
  desktop::joining::JoinedRecord<JoinedNetwork, &JoinedNetwork::connection> joined_;
  // Held for a whole leave, so that a leave meanwhile (the program's last, before it ends)
  // returns only once the device is off our connection.
  std::mutex leaving_;
};

}  // namespace quillimar::linux_desktop::network
