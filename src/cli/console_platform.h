#pragma once
// The console edition's platform: it joins and hosts no Wi-Fi. Both machines are already on
// one network (or one machine talks to itself over loopback); a code without an address is
// looked for on the local network.
#include <mutex>
#include <optional>

#include "core/engine/platform.h"

namespace quillimar::cli {

class ConsolePlatform final : public engine::Platform {
 public:
  // peer: where to connect whatever the code says (host order).
  explicit ConsolePlatform(std::optional<std::uint32_t> peer = std::nullopt) : peer_(peer) {}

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
    return engine::AddressResult::failure("the console edition joins no Wi-Fi network");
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
  std::mutex found_lock_;
  std::optional<Found> found_;
};

}  // namespace quillimar::cli
