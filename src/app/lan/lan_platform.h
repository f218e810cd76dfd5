#pragma once
// A platform that joins and hosts no Wi-Fi: both machines are already on one network (or one
// machine talks to itself over loopback); a code without an address is looked for on the
// local network. The console edition's, and the Linux desktop edition's until it has Wi-Fi.
#include <mutex>
#include <optional>
#include <string>

#include "core/engine/platform.h"

namespace quillimar::app::lan {

class LanPlatform final : public engine::Platform {
 public:
  // peer: where to connect whatever the code says (host order). not_found: the problem shown
  // when no computer on the network answers for a code ("!" first: shown as it is).
  LanPlatform(std::optional<std::uint32_t> peer, std::string not_found)
      : peer_(peer), not_found_(std::move(not_found)) {}

  engine::AddressResult start_hosting(const std::string& network_name, const std::string& passphrase) override;
  void stop_hosting() override {}
  engine::AddressResult join_phone_network(const qr::CodeInfo& phone) override;
  void leave_phone_network() override {}
  std::uint32_t join_time_limit() override { return 75; }
  std::optional<std::uint64_t> free_space(const std::filesystem::path& folder) override;
  std::string system_description() override;
  std::optional<engine::Instant> last_device_joined() override { return std::nullopt; }
  std::uint16_t fixed_port() override { return 0; }
  std::optional<std::string> check_fast(std::uint32_t) override { return std::string("not-supported"); }
  engine::AddressResult join_for_switch(const qr::CodeInfo&) override {
    return engine::AddressResult::failure("this edition joins no Wi-Fi network");
  }
  void stop_hosting_for_switch() override {}

 private:
  // Where the code was found: the other computer answers only while it shows the code, and a
  // rejoin after a lost link goes back there.
  struct Found {
    std::string code_secret;
    std::uint32_t address = 0;
    std::uint16_t port = 0;
  };

  std::optional<std::uint32_t> peer_;
  std::string not_found_;
  std::mutex found_lock_;
  std::optional<Found> found_;
};

}  // namespace quillimar::app::lan
