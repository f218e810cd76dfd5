#include <gtest/gtest.h>

#include "fake_http_session.h"
#include "desktop/updates/http.h"

namespace quillimar::desktop::update {
namespace {

using testing::FakeHttpSession;

TEST(HttpsAddress, SplitsHostPortAndPath) {
  struct Case {
    std::string address;
    std::variant<HttpsAddress, std::string> expected;
  } cases[] = {
      {"https://quillimar.example/windows/latest.json", HttpsAddress{"quillimar.example", 443, "/windows/latest.json"}},
      {"https://quillimar.example", HttpsAddress{"quillimar.example", 443, "/"}},
      {"https://127.0.0.1:8443/a?b", HttpsAddress{"127.0.0.1", 8443, "/a?b"}},
      {"http://quillimar.example/", std::string("not an https address: http://quillimar.example/")},
      {"HTTPS://quillimar.example/", std::string("not an https address: HTTPS://quillimar.example/")},
      {"https://host:65536/x", std::string("bad port in https://host:65536/x")},
      {"https://host:/x", std::string("bad port in https://host:/x")},
      {"https://host:-1/x", std::string("bad port in https://host:-1/x")},
      {"https://host:80a/x", std::string("bad port in https://host:80a/x")},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_https_address(c.address), c.expected) << c.address;
}

TEST(WindowsErrorText, MessageTrimmedThenTheHresult) {
  EXPECT_EQ(windows_error_text(12029, " The server did not answer.\r\n"), "The server did not answer. (0x80072efd)");
  EXPECT_EQ(windows_error_text(5, std::nullopt), "error 0x80070005");
  EXPECT_EQ(windows_error_text(0x80090325u, "\r\n"), "error 0x80090325");
}

const std::string address = "https://quillimar.example/windows/latest.json";

TEST(HttpGet, AsksWithTheAgentTimeLimitsAndHeader) {
  auto session = FakeHttpSession::serving("{}");
  session.errors["open automatic"] = 12006;
  const HttpResult got = http_get(session, address, 100, {});
  ASSERT_TRUE(got.body);
  EXPECT_EQ(as_text(*got.body), "{}");
  EXPECT_EQ(session.calls, (std::vector<std::string>{"open automatic Quillimar/1.0 (Windows; build 5)",
                                                     "open default Quillimar/1.0 (Windows; build 5)",
                                                     "send Cache-Control: no-cache\r\n"}));
  EXPECT_EQ(session.host, "quillimar.example");
  EXPECT_EQ(session.port, 443);
  EXPECT_EQ(session.path, "/windows/latest.json");
  EXPECT_EQ(session.timeouts.resolve_ms, 15'000);
  EXPECT_EQ(session.timeouts.connect_ms, 15'000);
  EXPECT_EQ(session.timeouts.send_ms, 15'000);
  EXPECT_EQ(session.timeouts.receive_ms, 30'000);
}

TEST(HttpGet, EachFailureHasItsText) {
  struct Case {
    const char* what;
    FakeHttpSession session;
    std::uint64_t limit;
    std::string expected;
  };
  const auto failing_at = [](std::string step, WinError error) {
    auto s = FakeHttpSession::serving("body");
    s.errors[step] = error;
    return s;
  };
  const auto answering = [](std::uint32_t status) {
    auto s = FakeHttpSession::serving("body");
    s.status = status;
    return s;
  };
  auto unannounced = FakeHttpSession::serving(std::string(11, 'x'));
  unannounced.announced_length = 0;
  auto cut_short = FakeHttpSession::serving("12345");
  cut_short.announced_length = 8;
  auto overlong = FakeHttpSession::serving("12345678");
  overlong.announced_length = 5;
  Case cases[] = {
      {"open", failing_at("open", 12029), 10, "WinHttpOpen failed (A connection with the server could not be established (0x80072efd))"},
      {"connect", failing_at("connect", 12007), 10, "WinHttpConnect failed (error 0x80072ee7)"},
      {"request", failing_at("request", 8), 10, "WinHttpOpenRequest failed (error 0x80070008)"},
      {"send", failing_at("send", 12175), 10, "sending the request: error 0x80072f8f"},
      {"receive", failing_at("receive", 12002), 10, "waiting for quillimar.example: error 0x80072ee2"},
      {"read", failing_at("read", 12030), 10, "downloading: error 0x80072efe"},
      {"404", answering(404), 10, address + " answered 404"},
      {"304", answering(304), 10, address + " answered 304"},
      {"announced too big", FakeHttpSession::serving(std::string(11, 'x')), 10, address + " is too big (11 bytes)"},
      {"too big on the way", unannounced, 10, address + " is too big"},
      {"stopped early", cut_short, 10, "the download stopped at 5 of 8 bytes"},
      {"more than announced", overlong, 10, "the download stopped at 8 of 5 bytes"},
  };
  for (auto& c : cases) {
    const HttpResult got = http_get(c.session, address, c.limit, {});
    EXPECT_FALSE(got.body) << c.what;
    EXPECT_EQ(got.error, c.expected) << c.what;
  }
}

TEST(HttpGet, AtTheLimitAndReportsEveryPiece) {
  for (const std::uint64_t announced : {std::uint64_t{10}, std::uint64_t{0}}) {
    auto session = FakeHttpSession::serving(std::string(10, 'x'));
    session.announced_length = announced;
    session.piece_size = 4;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> seen;
    const HttpResult got = http_get(session, address, 10, [&](std::uint64_t so_far, std::uint64_t length) {
      seen.emplace_back(so_far, length);
    });
    ASSERT_TRUE(got.body) << got.error;
    EXPECT_EQ(got.body->size(), 10u);
    EXPECT_EQ(seen, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{4, announced}, {8, announced}, {10, announced}}));
  }
}

}  // namespace
}  // namespace quillimar::desktop::update
