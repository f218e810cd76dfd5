#include "win/os/connect_system_win32.h"

#include <windows.h>
#include <roapi.h>

#include <thread>

#include "win/os/firewall_win32.h"
#include "win/os/wifi_bindings.h"
#include "win/wifi/windows_error.h"

namespace quillimar::win::os {

namespace {

class WindowsConnectSystem final : public ConnectSystem {
 public:
  void start_camera(camera::CameraStart start) override {
    std::thread([start = std::move(start)] {
      RoInitialize(RO_INIT_MULTITHREADED);
      {
        const auto cameras = system_cameras();
        camera::CameraLoopTools tools;
        tools.describe = [](std::uint32_t h) { return wifi::describe_windows_error(h, wifi::os::windows_message); };
        camera::run_camera(*cameras, start, tools);
      }
      RoUninitialize();
    }).detach();
  }

  void read_picture(std::filesystem::path path, std::shared_ptr<camera::NewsQueue> news) override {
    std::thread([path = std::move(path), news = std::move(news)] { camera::run_picture_reader(path, *news); }).detach();
  }

  void check_firewall(std::shared_ptr<firewall::NewsQueue> news) override {
    std::thread([news = std::move(news)] { news->push({check_firewall_now(), std::nullopt}); }).detach();
  }

  void allow_through_firewall(std::shared_ptr<firewall::NewsQueue> news) override {
    std::thread([news = std::move(news)] {
      // The change runs before the second check, so the pushed state is the one after the change.
      const firewall::ChangeResult change = allow_through_firewall_now();
      news->push({check_firewall_now(), change});
    }).detach();
  }
};

}  // namespace

std::shared_ptr<ConnectSystem> windows_connect_system() { return std::make_shared<WindowsConnectSystem>(); }

}  // namespace quillimar::win::os
