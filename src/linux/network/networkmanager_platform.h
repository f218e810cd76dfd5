#pragma once
// The Linux desktop edition's platform: it joins the phone's network and hosts its own
// through NetworkManager, over the binding it is given (the real one lives in linux/os).
#include <memory>

#include "core/clock.h"
#include "core/engine/platform.h"
#include "linux/network/hotspot.h"
#include "linux/network/join.h"
#include "linux/network/network_log.h"
#include "linux/network/network_manager.h"

namespace quillimar::linux_desktop::network {

inline constexpr std::uint32_t networkmanager_join_time_limit = 75;

class NetworkManagerPlatform final : public engine::Platform {
 public:
  NetworkManagerPlatform(std::shared_ptr<NetworkManager> nm, NetworkLog log = program_network_log(),
                         Clock& clock = system_clock());
  // Nothing of ours stays up after the program: the hotspot goes, and so does a joined network.
  ~NetworkManagerPlatform() override;

  engine::AddressResult start_hosting(const std::string& network_name, const std::string& passphrase) override;
  void stop_hosting() override;
  engine::AddressResult join_phone_network(const qr::CodeInfo& phone) override;
  void leave_phone_network() override;
  std::uint32_t join_time_limit() override { return networkmanager_join_time_limit; }
  std::optional<std::uint64_t> free_space(const std::filesystem::path& folder) override;
  std::string system_description() override;
  // NetworkManager doesn't say when a device joins a hotspot.
  std::optional<engine::Instant> last_device_joined() override { return std::nullopt; }
  std::uint16_t fixed_port() override { return 0; }
  std::optional<std::string> check_fast(std::uint32_t frequency_mhz) override;
  engine::AddressResult join_for_switch(const qr::CodeInfo& phone) override;
  void stop_hosting_for_switch() override;

 private:
  std::shared_ptr<NetworkManager> nm_;
  NetworkLog log_;
  PhoneNetwork phone_network_;
  Hotspot hotspot_;
};

// Writes the adapter line to the log (once, at program start).
void log_wifi_adapters(NetworkManager& nm, const NetworkLog& log = program_network_log());

}  // namespace quillimar::linux_desktop::network
