#pragma once
// Where the Wi-Fi steps write their log lines, and how they hide the names of networks
// other than the phone's.
#include <functional>
#include <string>
#include <string_view>

namespace quillimar::linux_desktop::network {

struct NetworkLog {
  std::function<void(std::string)> write;
  std::function<std::string(std::string_view)> hide_network_name;
};

// The process's log, with its name hiding.
NetworkLog program_network_log();

}  // namespace quillimar::linux_desktop::network
