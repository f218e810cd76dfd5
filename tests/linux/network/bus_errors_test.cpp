#include <gtest/gtest.h>

#include "linux/network/bus_errors.h"

namespace quillimar::linux_desktop::network {
namespace {

TEST(BusErrors, MissingServiceRefusalAndEverythingElse) {
  struct Case {
    BusError error;
    std::string text;
  };
  const std::string missing = "!NetworkManager isn't running, so Quillimar can't use Wi-Fi.";
  const std::string refused = "!Quillimar isn't allowed to change the Wi-Fi settings.";
  const std::vector<Case> cases = {
      {{"org.freedesktop.DBus.Error.ServiceUnknown", "The name is not activatable"}, missing},
      {{"org.freedesktop.DBus.Error.NameHasNoOwner", ""}, missing},
      {{"org.freedesktop.DBus.Error.NoServer", "No such file or directory"}, missing},
      {{"org.freedesktop.NetworkManager.PermissionDenied", "Not authorized to control networking."}, refused},
      {{"org.freedesktop.NetworkManager.Settings.PermissionDenied", "Insufficient privileges."}, refused},
      {{"org.freedesktop.DBus.Error.AccessDenied", "Rejected send message"}, refused},
      {{"org.freedesktop.NetworkManager.UnknownConnection", "  Connection not found...  "},
       "NetworkManager said: Connection not found"},
      {{"org.freedesktop.NetworkManager.Failed", ""}, "NetworkManager said: org.freedesktop.NetworkManager.Failed"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_text(c.error), c.text) << c.error.name;
}

}  // namespace
}  // namespace quillimar::linux_desktop::network
