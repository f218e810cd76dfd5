#include "win/wifi/windows_platform.h"

#include "app/log/log_file.h"
#include "app/log/system_description.h"
#include "app/util/free_space.h"
#include "win/wifi/adapter_facts.h"

namespace quillimar::win::wifi {

// Members are initialised in the order the class declares them. bindings_ and log_ must stay
// declared first, because the other two are built from them and the parameters have been moved
// from by then.
WindowsPlatform::WindowsPlatform(WifiBindings bindings, WifiLog log, Clock& clock, StartThread start_thread)
    : bindings_(std::move(bindings)),
      log_(std::move(log)),
      phone_network_(bindings_.wlan, bindings_.ip, clock, log_),
      hosting_(bindings_.direct, bindings_.ip, clock, log_, bindings_.message, std::move(start_thread)) {}

engine::AddressResult WindowsPlatform::start_hosting(const std::string& network_name, const std::string& passphrase) {
  return hosting_.start(network_name, passphrase);
}

void WindowsPlatform::stop_hosting() { hosting_.stop(); }

// A switch ends hosting the same way as an ordinary stop.
void WindowsPlatform::stop_hosting_for_switch() { hosting_.stop(); }

engine::AddressResult WindowsPlatform::join_phone_network(const qr::CodeInfo& phone) {
  return phone_network_.join(phone);
}

engine::AddressResult WindowsPlatform::join_for_switch(const qr::CodeInfo& phone) {
  return phone_network_.join_guarded(phone);
}

void WindowsPlatform::leave_phone_network() { phone_network_.leave(); }

std::optional<engine::Instant> WindowsPlatform::last_device_joined() { return hosting_.last_device_joined(); }

std::optional<std::string> WindowsPlatform::check_fast(std::uint32_t frequency_mhz) {
  // The wifi:: is needed: a bare check_fast would find this member, not the free function.
  return wifi::check_fast(*bindings_.wlan, hosting_.connected_devices(), frequency_mhz, log_);
}

std::optional<std::uint64_t> WindowsPlatform::free_space(const std::filesystem::path& folder) {
  return app::free_space(folder);
}

std::string WindowsPlatform::system_description() { return app::system_description(); }

WifiLog program_wifi_log() {
  return {[](std::string line) { app::write_log_line(line); },
          [](std::string_view name) { return app::hide_network_name(name); }};
}

std::shared_ptr<engine::Platform> make_windows_platform(WifiBindings bindings, WifiLog log, Clock& clock) {
  // start_thread is left at its default, detached_threads().
  return std::make_shared<WindowsPlatform>(std::move(bindings), std::move(log), clock);
}

void log_wifi_adapters(Wlan& wlan, const WifiLog& log) { log.write(adapter_line(wlan)); }

}  // namespace quillimar::win::wifi
