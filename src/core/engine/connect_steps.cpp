// What the engine carries out for connecting: only the engine reaches reconnecting and the
// session link.
#include "core/engine/engine.h"

namespace quillimar::engine {

void Engine::carry_out(ConnectStep step) {
  if (step.join_returned) reconnecting_.join_returned();
  if (step.connect_returned) reconnecting_.connect_returned();
  if (step.retry_after) reconnecting_.attempt_failed(*step.retry_after);
  if (step.rejoin) {
    reconnecting_.rejoin_now();
    connecting_.rejoin();
  }
  if (step.passed) {
    ConnectStep::Passed& p = *step.passed;
    attach_checked_link(std::move(p.link), p.number, std::move(p.peer_name), p.role, p.peer);
  }
  if (step.problem) report_problem(*step.problem);
}

}  // namespace quillimar::engine
