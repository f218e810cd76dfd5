/*
 * Runs two complete engines against each other: one shows a code and the other uses it, once as a
 * link and once as a typed code. The test carries the code across by reading it from a status
 * snapshot. Both sides then have to connect, learn each other's name and end together.
 */
#include <gtest/gtest.h>

#include "core/engine/engine.h"
#include "core/link/message.h"
#include "support/running_engine.h"
#include "support/temp_dir.h"

namespace quillimar::engine {
namespace {

using testing::RunningEngine;

enum class CodeForm { link, typed };

class TwoEngines : public ::testing::TestWithParam<CodeForm> {};

TEST_P(TwoEngines, ReachConnectedWithHelloExchanged) {
  testing::TempDir folder;
  RunningEngine pc("Showing PC", folder.path() / "a");
  RunningEngine other("Using PC", folder.path() / "b");
  pc.send(command::ShowCode{});
  // The code enters the status only when the network is up, so the test waits for it instead of
  // reading it right after the command.
  auto shown = pc.wait_for_status([](const StatusSnapshot& s) { return s.code_link.has_value(); });
  ASSERT_TRUE(shown);
  std::string code = *shown->code_link;
  if (GetParam() == CodeForm::typed) {
    // With the typed-code ports taken, the engine still shows a link but no typed code. That
    // depends on the machine, so the run is skipped, not failed.
    if (!shown->typed_code) GTEST_SKIP() << "no typed-code port was free on this machine";
    code = *shown->typed_code;
  }
  other.send(command::UseCode{code});
  auto connected = [](const StatusSnapshot& s) { return s.phase == Phase::Connected; };
  auto a = pc.wait_for_status(connected);
  auto b = other.wait_for_status(connected);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->peer_name, "Using PC");
  EXPECT_EQ(b->peer_name, "Showing PC");
  EXPECT_TRUE(pc.wait_for_log("\"Using PC\": Quillimar 1.0, protocol 12, role PAIR, pc="));
  EXPECT_TRUE(other.wait_for_log("\"Showing PC\": Quillimar 1.0, protocol 12, role PAIR, pc="));
  EXPECT_TRUE(other.wait_for_log("QR: got this session's key (for coming back after a drop)"));

  // Ending from one side ends both.
  other.send(command::Disconnect{});
  EXPECT_TRUE(pc.wait_for_log("\"Using PC\" is leaving"));
  EXPECT_TRUE(other.wait_for_log("Session with \"Showing PC\" ended"));
  EXPECT_TRUE(pc.wait_for_log("Session with \"Using PC\" ended"));
}

INSTANTIATE_TEST_SUITE_P(Forms, TwoEngines, ::testing::Values(CodeForm::link, CodeForm::typed),
                         [](const auto& p) { return p.param == CodeForm::link ? "link" : "typed"; });

}  // namespace
}  // namespace quillimar::engine
