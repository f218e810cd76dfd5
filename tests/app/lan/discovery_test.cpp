/*
 * Runs the network search against live answerers over UDP on this machine. An answerer replies
 * from its construction until its destruction, so the scope of each object decides whether a code
 * counts as shown. Secrets are random for each test, which keeps the answer of one test from
 * satisfying another.
 */
#include "app/lan/discovery.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/crypto/crypto.h"

namespace quillimar::app::lan {
namespace {

// A port of the tests' own, so a program showing a code on this machine stays out of it.
constexpr std::uint16_t test_udp_port = 47591;

const FindPlan quick{3, std::chrono::milliseconds(300), test_udp_port};

SecretBytes fresh_secret() { return SecretBytes(crypto::random_bytes(16)); }

TEST(Discovery, FindsTheComputerShowingTheCodeAndItsPort) {
  const SecretBytes shown = fresh_secret();
  const SecretBytes other = fresh_secret();
  // A second program on the same machine and port, showing another code, keeps quiet.
  CodeAnswerer bystander(other, 29575, [](const std::string&) {}, test_udp_port);
  // Both answerers share the UDP port but announce different ports, 29575 and 38575, so a reply
  // from the wrong one would show in the result.
  CodeAnswerer answering(shown, 38575, [](const std::string&) {}, test_udp_port);

  const std::optional<FoundComputer> found = find_code_on_network(shown.view(), quick);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->port, 38575);
  const auto local = net::local_addresses();
  const bool ours = std::any_of(local.begin(), local.end(), [&](const net::LocalAddress& a) {
    return a.address == found->address;
  });
  // The answer may come from one of this machine's own addresses or over loopback; a top byte of
  // 127 means 127.x.x.x.
  EXPECT_TRUE(ours || (found->address >> 24) == 127) << found->address;
}

TEST(Discovery, NobodyAnswersForACodeNotShown) {
  CodeAnswerer answering(fresh_secret(), 38575, [](const std::string&) {}, test_udp_port);
  EXPECT_FALSE(find_code_on_network(fresh_secret().view(), quick));
}

TEST(Discovery, NothingAnswersOnceTheCodeIsNoLongerShown) {
  const SecretBytes shown = fresh_secret();
  { CodeAnswerer answering(shown, 38575, [](const std::string&) {}, test_udp_port); }
  // The answerer was destroyed at the closing brace above, before this search begins.
  EXPECT_FALSE(find_code_on_network(shown.view(), quick));
}

TEST(Discovery, AStrangersRequestsAndGarbageGetNoAnswerAndStopNothing) {
  const SecretBytes shown = fresh_secret();
  CodeAnswerer answering(shown, 38575, [](const std::string&) {}, test_udp_port);
  std::string error;
  const auto stranger = net::DatagramSocket::open(0, error);
  ASSERT_TRUE(stranger) << error;
  // An empty datagram, 1500 bytes that are not text, and a well-formed request made with a secret
  // nobody shows.
  const std::string garbage[] = {"", std::string(1500, '\xff'), make_find_request(fresh_secret().view(), std::string(32, '0'))};
  for (const std::string& g : garbage) stranger->send_to(0x7F000001, test_udp_port, g);
  EXPECT_FALSE(stranger->receive(std::chrono::milliseconds(300)));
  // Silence alone could also mean that the answerer had died; finding the code afterwards shows
  // that it still runs.
  EXPECT_TRUE(find_code_on_network(shown.view(), quick));
}

}  // namespace
}  // namespace quillimar::app::lan
