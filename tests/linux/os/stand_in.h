#pragma once
// dbusmock's NetworkManager (with networkmanager_stand_in.py) on the test's private session
// bus, which dbus-run-session gives the test program.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quillimar::linux_desktop::os::testing {

// The test's bus.
std::string private_bus_address();

class StandIn {
 public:
  // parameters: the template's, as JSON.
  StandIn(const std::filesystem::path& call_log, const std::string& parameters = "{}");
  ~StandIn();
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;

  // The stand-in's connection list, asked over the bus.
  std::vector<std::string> connections() const;
  // Every call the stand-in was given, as dbusmock logs them.
  std::string calls() const;

 private:
  std::filesystem::path call_log_;
  pid_t pid_ = -1;
};

}  // namespace quillimar::linux_desktop::os::testing
