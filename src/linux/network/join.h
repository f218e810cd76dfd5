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

  // Off our connection, which is deleted, and back on the one the device had (never one of ours).
  void undo(const JoinedNetwork& joined);

  std::shared_ptr<NetworkManager> nm_;
  Clock& clock_;
  NetworkLog log_;
  desktop::joining::JoinedRecord<JoinedNetwork, &JoinedNetwork::connection> joined_;
};

}  // namespace quillimar::linux_desktop::network
