#pragma once
// The Windows program's platform: it makes and joins Wi-Fi networks through the pieces of
// this folder, over the bindings it is given (the real ones live in win/os).
#include <memory>

#include "core/engine/platform.h"
#include "win/wifi/hosting.h"
#include "win/wifi/ip_helper.h"
#include "win/wifi/join.h"
#include "core/clock.h"
#include "win/wifi/wifi_direct.h"
#include "win/wifi/wifi_log.h"
#include "win/wifi/windows_error.h"
#include "win/wifi/wlan.h"

namespace quillimar::win::wifi {

struct WifiBindings {
  std::shared_ptr<Wlan> wlan;
  std::shared_ptr<IpHelper> ip;
  std::shared_ptr<WifiDirect> direct;
  WindowsMessage message;
};

// The process's log, with its name hiding.
WifiLog program_wifi_log();

inline constexpr std::uint32_t windows_join_time_limit = 75;

class WindowsPlatform final : public engine::Platform {
 public:
  WindowsPlatform(WifiBindings bindings, WifiLog log, Clock& clock, StartThread start_thread = detached_threads());

  engine::AddressResult start_hosting(const std::string& network_name, const std::string& passphrase) override;
  void stop_hosting() override;
  engine::AddressResult join_phone_network(const qr::CodeInfo& phone) override;
  void leave_phone_network() override;
  std::uint32_t join_time_limit() override { return windows_join_time_limit; }
  std::optional<std::uint64_t> free_space(const std::filesystem::path& folder) override;
  std::string system_description() override;
  std::optional<engine::Instant> last_device_joined() override;
  std::uint16_t fixed_port() override { return 0; }
  std::optional<std::string> check_fast(std::uint32_t frequency_mhz) override;
  engine::AddressResult join_for_switch(const qr::CodeInfo& phone) override;
  void stop_hosting_for_switch() override;

 private:
  WifiBindings bindings_;
  WifiLog log_;
  PhoneNetwork phone_network_;
  Hosting hosting_;
};

// The platform the Windows program's engine uses.
std::shared_ptr<engine::Platform> make_windows_platform(WifiBindings bindings, WifiLog log = program_wifi_log(),
                                                        Clock& clock = system_clock());

// Writes the adapter line to the log (once, at program start).
void log_wifi_adapters(Wlan& wlan, const WifiLog& log);

}  // namespace quillimar::win::wifi
