#include "linux/network/networkmanager_platform.h"

#include "app/log/log_file.h"
#include "app/log/system_description.h"
#include "app/util/free_space.h"
#include "linux/network/adapter_facts.h"

namespace quillimar::linux_desktop::network {

NetworkLog program_network_log() {
  return {[](std::string line) { app::write_log_line(line); },
          [](std::string_view name) { return app::hide_network_name(name); }};
}

NetworkManagerPlatform::NetworkManagerPlatform(std::shared_ptr<NetworkManager> nm, NetworkLog log, Clock& clock)
    : nm_(std::move(nm)), log_(std::move(log)), phone_network_(nm_, clock, log_), hotspot_(nm_, clock, log_) {}

NetworkManagerPlatform::~NetworkManagerPlatform() {
  hotspot_.stop();
  phone_network_.leave();
}

engine::AddressResult NetworkManagerPlatform::start_hosting(const std::string& network_name,
                                                            const std::string& passphrase) {
  return hotspot_.start(network_name, passphrase);
}

void NetworkManagerPlatform::stop_hosting() { hotspot_.stop(); }

void NetworkManagerPlatform::stop_hosting_for_switch() { hotspot_.stop(); }

engine::AddressResult NetworkManagerPlatform::join_phone_network(const qr::CodeInfo& phone) {
  return phone_network_.join(phone);
}

engine::AddressResult NetworkManagerPlatform::join_for_switch(const qr::CodeInfo& phone) {
  return phone_network_.join_guarded(phone);
}

void NetworkManagerPlatform::leave_phone_network() { phone_network_.leave(); }

std::optional<std::string> NetworkManagerPlatform::check_fast(std::uint32_t frequency_mhz) {
  return network::check_fast(*nm_, frequency_mhz, log_);
}

std::optional<std::uint64_t> NetworkManagerPlatform::free_space(const std::filesystem::path& folder) {
  return app::free_space(folder);
}

std::string NetworkManagerPlatform::system_description() { return app::system_description(); }

void log_wifi_adapters(NetworkManager& nm, const NetworkLog& log) { log.write(adapter_line(nm)); }

}  // namespace quillimar::linux_desktop::network
