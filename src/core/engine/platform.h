#pragma once
// The operations the engine needs from the system it runs on: Wi-Fi networks and a few facts.
// Called on worker threads, so an implementation must be thread-safe.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/engine/time_text.h"
#include "core/qr/code_info.h"

namespace quillimar::engine {

// An address (IPv4, host order) or an error text. An error that begins with "!" is a whole
// sentence for the person; any other is a short reason placed into the engine's sentence.
struct AddressResult {
  std::optional<std::uint32_t> address;
  std::string error;
  std::optional<std::uint16_t> port;  // where the other side listens, when the platform found out
  bool ok() const { return error.empty(); }

  static AddressResult success(std::optional<std::uint32_t> a, std::optional<std::uint16_t> port = std::nullopt) {
    return {a, {}, port};
  }
  static AddressResult failure(std::string e) { return {std::nullopt, std::move(e), std::nullopt}; }
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Success carries this machine's address on the hosted network when known.
  virtual AddressResult start_hosting(const std::string& network_name, const std::string& passphrase) = 0;
  virtual void stop_hosting() = 0;
  // Success carries the phone's address to connect to.
  virtual AddressResult join_phone_network(const qr::CodeInfo& phone) = 0;
  virtual void leave_phone_network() = 0;
  virtual std::uint32_t join_time_limit() = 0;
  virtual std::optional<std::uint64_t> free_space(const std::filesystem::path& folder) = 0;
  virtual std::string system_description() = 0;
  // When a device last joined the hosted network (on the engine's clock).
  virtual std::optional<Instant> last_device_joined() = 0;
  virtual std::uint16_t fixed_port() = 0;
  // Nothing when this machine may switch, else "busy", "not-supported", "wifi-in-use" or "no-5ghz".
  virtual std::optional<std::string> check_fast(std::uint32_t frequency_mhz) = 0;
  virtual AddressResult join_for_switch(const qr::CodeInfo& phone) = 0;
  virtual void stop_hosting_for_switch() = 0;
};

}  // namespace quillimar::engine
