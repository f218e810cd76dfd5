#pragma once
// Whether Windows Firewall would turn phones away from this program, and the elevated change
// that lets them in. The firewall settings sit behind FirewallSettings so the decisions run
// anywhere; the Windows side talks to the firewall's COM objects.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/waking_queue.h"

namespace quillimar::desktop::firewall {

enum class StateKind { open, blocked, undetermined };

struct FirewallState {
  StateKind kind = StateKind::undetermined;
  std::vector<std::string> blocked_profiles;  // "private", "public"
  std::string error;                          // undetermined
  bool operator==(const FirewallState&) const = default;
};

enum class ChangeOutcome { done, cancelled, failed };

struct ChangeResult {
  ChangeOutcome outcome = ChangeOutcome::failed;
  std::string failure_text;  // failed
  bool operator==(const ChangeResult&) const = default;
};

// One item for the UI: a check result, or the state after a change with the change's outcome.
struct FirewallNews {
  FirewallState state;
  std::optional<ChangeResult> change;
};

// Its waker posts WM_APP+6.
using NewsQueue = WakingQueue<FirewallNews>;

inline constexpr std::int32_t direction_inbound = 1;
inline constexpr std::int32_t protocol_tcp = 6;
inline constexpr std::int32_t protocol_any = 256;
inline constexpr std::int32_t action_block = 0;
inline constexpr std::int32_t action_allow = 1;
inline constexpr std::int32_t all_profiles = 0x7FFFFFFF;

struct Rule {
  std::string application_name;  // UTF-8; may hold %VARIABLE% references
  std::int32_t direction = 0;
  bool enabled = false;
  std::int32_t protocol = 0;
  std::int32_t profiles = 0;  // bit mask
  std::int32_t action = action_block;
};

// What one firewall profile says; a failed read is none.
struct ProfileFacts {
  bool firewall_enabled = true;
  std::optional<bool> block_all_inbound;
  std::optional<bool> default_inbound_allows;
};

inline constexpr std::int32_t profile_domain = 1;
inline constexpr std::int32_t profile_private = 2;
inline constexpr std::int32_t profile_public = 4;

// The firewall's settings; every call that can fail gives 0 or the HRESULT.
class FirewallSettings {
 public:
  virtual ~FirewallSettings() = default;
  virtual std::uint32_t open() = 0;
  virtual std::uint32_t rules(std::vector<Rule>& out) = 0;  // in the firewall's order
  virtual ProfileFacts profile(std::int32_t bit) = 0;
  virtual std::uint32_t disable_rule(std::size_t index) = 0;  // index into rules()
  virtual void remove_rule(std::string_view name) = 0;
  virtual std::uint32_t add_rule(const Rule& rule, std::string_view name, std::string_view description) = 0;
};

inline constexpr std::string_view rule_name = "Quillimar (phones connecting to this PC)";
inline constexpr std::string_view rule_description =
    "Lets phones running Quillimar connect to this PC when it shows a QR code.";

// "%NAME%" references expanded; the text unchanged when that is not possible.
using ExpandVariables = std::function<std::string(const std::string&)>;
// Windows' message and the code, for an HRESULT.
using DescribeError = std::function<std::string(std::uint32_t hresult)>;

bool rule_matches_program(const Rule& rule, std::string_view program_path, const ExpandVariables& expand);

FirewallState check_firewall(FirewallSettings& settings, std::string_view program_path,
                             const ExpandVariables& expand, const DescribeError& describe);

// The elevated copy's whole work; its exit code.
inline constexpr int exit_changed = 0;
inline constexpr int exit_not_changed = 2;
int run_allow_firewall(FirewallSettings& settings, std::string_view program_path, const ExpandVariables& expand,
                       const DescribeError& describe, const std::function<void(std::string)>& log);

// How starting the elevated copy went.
struct ElevatedRun {
  std::uint32_t start_error = 0;  // the failed start's HRESULT; 0 when it started
  bool has_process = true;
  bool finished = true;  // within the time limit
  std::uint32_t exit_code = 0;
};

inline constexpr std::uint32_t elevation_declined = 0x800704C7;  // ERROR_CANCELLED
inline constexpr std::uint32_t change_time_limit_ms = 60'000;

ChangeResult change_result(const ElevatedRun& run, const DescribeError& describe);

// For the log: "phones can reach Quillimar" and the like.
std::string describe_state(const FirewallState& state);

}  // namespace quillimar::desktop::firewall
