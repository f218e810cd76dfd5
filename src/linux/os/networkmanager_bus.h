#pragma once
// NetworkManager over D-Bus (sd-bus): each operation is one or a few calls or property reads.
// One connection, opened on first use and again after it broke; calls take turns.
#include <memory>
#include <mutex>
#include <string>

#include "linux/network/network_manager.h"

struct sd_bus;

namespace quillimar::linux_desktop::os {

class NetworkManagerBus final : public network::NetworkManager {
 public:
  // The system bus, where NetworkManager lives.
  static std::shared_ptr<NetworkManagerBus> on_system_bus();
  // The bus at this D-Bus address ("unix:path=...").
  static std::shared_ptr<NetworkManagerBus> at_address(std::string address);

  explicit NetworkManagerBus(std::string address);
  ~NetworkManagerBus() override;
  NetworkManagerBus(const NetworkManagerBus&) = delete;
  NetworkManagerBus& operator=(const NetworkManagerBus&) = delete;

  bool running() override;
  network::Answer<std::vector<network::WifiDevice>> wifi_devices() override;
  network::Answer<network::DeviceState> device_state(const network::ObjectPath& device) override;
  network::Answer<std::optional<network::ActiveConnection>> active_connection(
      const network::ObjectPath& device) override;
  network::Done request_scan(const network::ObjectPath& device) override;
  network::Answer<std::vector<network::AccessPoint>> access_points(const network::ObjectPath& device) override;
  network::Answer<network::ObjectPath> add_connection(const network::ConnectionSettings& settings) override;
  network::Answer<network::ObjectPath> activate(const network::ObjectPath& connection,
                                                const network::ObjectPath& device) override;
  network::Answer<network::Ipv4> ipv4(const network::ObjectPath& active) override;
  network::Done deactivate(const network::ObjectPath& active) override;
  network::Done delete_connection(const network::ObjectPath& connection) override;

 private:
  // Runs job on an open bus, under the lock.
  template <class Job>
  auto with_bus(Job job);

  std::string address_;  // empty: the system bus
  std::mutex lock_;
  sd_bus* bus_ = nullptr;
};

}  // namespace quillimar::linux_desktop::os
