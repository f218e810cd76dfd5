#pragma once
// The console edition's platform: it joins and hosts no Wi-Fi. Both machines are already on
// one network (or one machine talks to itself over loopback).
#include <optional>

#include "core/engine/platform.h"

namespace quillimar::cli {

// This machine's IPv4 address on its LAN (host order), or nothing.
std::optional<std::uint32_t> lan_address();

class ConsolePlatform final : public engine::Platform {
 public:
  // peer: where to connect whatever the code says (host order).
  explicit ConsolePlatform(std::optional<std::uint32_t> peer = std::nullopt) : peer_(peer) {}

  engine::AddressResult start_hosting(const std::string& network_name, const std::string& passphrase) override;
  void stop_hosting() override {}
  engine::AddressResult join_phone_network(const codes::CodeInfo& phone) override;
  void leave_phone_network() override {}
  std::uint32_t join_time_limit() override { return 75; }
  std::optional<std::uint64_t> free_space(const std::filesystem::path& folder) override;
  std::string system_description() override;
  std::optional<engine::Instant> last_device_joined() override { return std::nullopt; }
  std::uint16_t fixed_port() override { return 0; }
  std::optional<std::string> check_fast(std::uint32_t) override { return std::string("not-supported"); }
  engine::AddressResult join_for_switch(const codes::CodeInfo&) override {
    return engine::AddressResult::failure("the console edition joins no Wi-Fi network");
  }
  void stop_hosting_for_switch() override {}

 private:
  std::optional<std::uint32_t> peer_;
};

}  // namespace quillimar::cli
