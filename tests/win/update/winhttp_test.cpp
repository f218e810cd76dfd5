// WinHTTP's failure path, against a loopback port that nothing listens on.
#include <gtest/gtest.h>

#include "core/os/socket.h"
#include "win/os/update_system.h"

namespace quillimar::desktop::update {
namespace {

std::uint16_t closed_port() {
  auto listener = os::Socket::listen_ipv4(0);
  EXPECT_TRUE(listener.socket) << listener.error;
  return listener.socket.local_port();  // closed again when the socket goes
}

TEST(WinHttp, AClosedPortIsReportedNotWaitedFor) {
  const std::string address = "https://127.0.0.1:" + std::to_string(closed_port()) + "/windows/latest.json";
  bool progressed = false;
  const HttpResult got = winhttp_get(address, 65'536, [&](std::uint64_t, std::uint64_t) { progressed = true; });
  EXPECT_FALSE(got.body);
  EXPECT_FALSE(progressed);
  EXPECT_TRUE(got.error.starts_with("sending the request: ")) << got.error;
  // Cannot connect; Wine has no message for it, Windows has.
  EXPECT_TRUE(got.error.ends_with("error 0x80072efd") || got.error.ends_with(" (0x80072efd)")) << got.error;
}

TEST(WinHttp, RefusesPlainHttpBeforeAnyNetworkCall) {
  EXPECT_EQ(winhttp_get("http://127.0.0.1/", 10, {}).error, "not an https address: http://127.0.0.1/");
}

}  // namespace
}  // namespace quillimar::desktop::update
