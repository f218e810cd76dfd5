#pragma once
// Where the Wi-Fi steps write their log lines, and how they hide the names of networks
// other than the phone's.
#include <functional>
#include <string>
#include <string_view>

namespace quillimar::win::wifi {

struct WifiLog {
  std::function<void(std::string)> write;
  std::function<std::string(std::string_view)> hide_network_name;
};

}  // namespace quillimar::win::wifi
