#include "stand_in.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "linux/os/networkmanager_bus.h"

extern char** environ;

namespace quillimar::linux_desktop::os::testing {

namespace {

using namespace std::chrono_literals;

// Waits (in real time: the stand-in is another process) until the service is there or not.
bool wait_for_service(bool present) {
  const auto bus = NetworkManagerBus::at_address(private_bus_address());
  for (int i = 0; i < 200; ++i) {
    if (bus->running() == present) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

}  // namespace

std::string private_bus_address() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!address) throw std::runtime_error("run under dbus-run-session");
  return address;
}

StandIn::StandIn(const std::filesystem::path& call_log, const std::string& parameters) : call_log_(call_log) {
  const std::string log = call_log.string();
  std::vector<std::string> args = {QUILLIMAR_DEBIAN_PYTHON, "-m", "dbusmock", "--session", "--template",
                                   QUILLIMAR_STAND_IN, "--parameters", parameters, "--logfile", log};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) throw std::runtime_error("no python");
  if (!wait_for_service(true)) throw std::runtime_error("the stand-in did not come up");
}

StandIn::~StandIn() {
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  wait_for_service(false);
}

std::vector<std::string> StandIn::connections() const {
  sd_bus* bus = nullptr;
  sd_bus_message* reply = nullptr;
  char** list = nullptr;
  std::vector<std::string> found;
  if (sd_bus_new(&bus) >= 0 && sd_bus_set_address(bus, private_bus_address().c_str()) >= 0 &&
      sd_bus_set_bus_client(bus, 1) >= 0 && sd_bus_start(bus) >= 0 &&
      sd_bus_call_method(bus, "org.freedesktop.NetworkManager", "/org/freedesktop/NetworkManager/Settings",
                         "org.freedesktop.NetworkManager.Settings", "ListConnections", nullptr, &reply, "") >= 0 &&
      sd_bus_message_read_strv(reply, &list) >= 0) {
    for (char** item = list; item && *item; ++item) {
      found.emplace_back(*item);
      std::free(*item);
    }
    std::free(list);
  }
  sd_bus_message_unref(reply);
  sd_bus_flush_close_unref(bus);
  return found;
}

std::string StandIn::calls() const {
  std::ifstream file(call_log_);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace quillimar::linux_desktop::os::testing
