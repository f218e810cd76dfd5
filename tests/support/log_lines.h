#pragma once
// The log lines a Wi-Fi test collects, with network names hidden under a fixed salt. The code
// may write from several threads at once, as the program's workers do.
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace quillimar::testing {

struct LogLines {
  std::vector<std::string> lines;
  // A log of the Wi-Fi code's shape ({write, hide_network_name}) that writes here.
  template <class Log>
  Log log_of() {
    return {[this](std::string line) {
              std::lock_guard guard(writing);
              lines.push_back(std::move(line));
            },
            hide_network_name};
  }
  static std::string hide_network_name(std::string_view name);
  bool has(const std::string& line) const;
  bool any_contains(const std::string& part) const;
  std::string all() const;

  std::mutex writing;
};

}  // namespace quillimar::testing
