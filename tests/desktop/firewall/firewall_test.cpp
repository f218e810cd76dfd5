#include <gtest/gtest.h>

#include <map>

#include "desktop/arguments.h"
#include "desktop/firewall/firewall.h"

namespace quillimar::desktop::firewall {
namespace {

constexpr std::string_view program = "C:\\Program Files\\Quillimar\\Quillimar.exe";

Rule rule_for(std::string path, std::int32_t action, std::int32_t profiles) {
  return {std::move(path), direction_inbound, true, protocol_tcp, profiles, action};
}

// Firewall settings in memory; a change is recorded as a line.
class MemoryFirewall final : public FirewallSettings {
 public:
  std::vector<Rule> stored;
  std::map<std::int32_t, ProfileFacts> profiles{{profile_domain, {true, false, false}},
                                                {profile_private, {true, false, false}},
                                                {profile_public, {true, false, false}}};
  std::uint32_t open_error = 0, rules_error = 0, add_error = 0;
  std::vector<std::string> changes;

  std::uint32_t open() override { return open_error; }
  std::uint32_t rules(std::vector<Rule>& out) override {
    out = stored;
    return rules_error;
  }
  ProfileFacts profile(std::int32_t bit) override { return profiles.at(bit); }
  std::uint32_t disable_rule(std::size_t index) override {
    stored.at(index).enabled = false;
    changes.push_back("disable " + std::to_string(index));
    return 0;
  }
  void remove_rule(std::string_view name) override { changes.push_back("remove " + std::string(name)); }
  std::uint32_t add_rule(const Rule& rule, std::string_view name, std::string_view) override {
    if (add_error != 0) return add_error;
    stored.push_back(rule);
    changes.push_back("add " + std::string(name));
    return 0;
  }
};

std::string expand(const std::string& text) {
  std::string out = text;
  const std::string variable = "%ProgramFiles%";
  if (const auto at = out.find(variable); at != std::string::npos) out.replace(at, variable.size(), "C:\\Program Files");
  return out;
}

std::string describe(std::uint32_t hresult) { return "failure (" + std::to_string(hresult) + ")"; }

FirewallState check(MemoryFirewall& firewall) { return check_firewall(firewall, program, expand, describe); }

TEST(FirewallRule, MatchesOnlyThisProgramInboundEnabledTcpOrAny) {
  struct Case {
    const char* name;
    Rule rule;
    bool matches;
  };
  const Case cases[] = {
      {"exact", rule_for(std::string(program), action_allow, 2), true},
      {"white space around", rule_for("  " + std::string(program) + " ", action_allow, 2), true},
      {"any protocol", {std::string(program), direction_inbound, true, protocol_any, 2, action_allow}, true},
      {"variable", rule_for("%ProgramFiles%\\Quillimar\\Quillimar.exe", action_allow, 2), true},
      {"letter case", rule_for("C:\\program files\\Quillimar\\Quillimar.exe", action_allow, 2), false},
      {"empty", rule_for("", action_allow, 2), false},
      {"outbound", {std::string(program), 2, true, protocol_tcp, 2, action_allow}, false},
      {"disabled", {std::string(program), direction_inbound, false, protocol_tcp, 2, action_allow}, false},
      {"udp", {std::string(program), direction_inbound, true, 17, 2, action_allow}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(rule_matches_program(c.rule, program, expand), c.matches) << c.name;
}

TEST(FirewallCheck, AllowRuleForPrivateOnlyLeavesPublicBlocked) {
  MemoryFirewall firewall;
  firewall.stored = {rule_for(std::string(program), action_allow, profile_private)};
  EXPECT_EQ(check(firewall), (FirewallState{StateKind::blocked, {"public"}, {}}));
}

TEST(FirewallCheck, BlockRuleWinsOverAllowRuleAndTheChangerSwitchesItOff) {
  MemoryFirewall firewall;
  firewall.stored = {rule_for(std::string(program), action_allow, all_profiles),
                     rule_for(std::string(program), action_block, all_profiles),
                     rule_for("C:\\other.exe", action_block, all_profiles)};
  EXPECT_EQ(check(firewall), (FirewallState{StateKind::blocked, {"private", "public"}, {}}));

  std::vector<std::string> logs;
  EXPECT_EQ(run_allow_firewall(firewall, program, expand, describe, [&](std::string l) { logs.push_back(l); }),
            exit_changed);
  EXPECT_EQ(firewall.changes,
            (std::vector<std::string>{"disable 1", "remove " + std::string(rule_name), "add " + std::string(rule_name)}));
  EXPECT_EQ(logs, std::vector<std::string>{
                      "Windows Firewall: allowed Quillimar on all networks (switched off 1 rule(s) that blocked it)"});
  const Rule& added = firewall.stored.back();
  EXPECT_EQ(added.application_name, program);
  EXPECT_EQ(added.profiles, all_profiles);
  EXPECT_EQ(added.action, action_allow);
  EXPECT_EQ(check(firewall).kind, StateKind::open);
}

TEST(FirewallCheck, ProfileSettingsDecideWithoutRules) {
  MemoryFirewall firewall;
  firewall.profiles[profile_private] = {false, true, false};        // firewall off: never blocks
  firewall.profiles[profile_public] = {true, false, true};          // default allows
  firewall.profiles[profile_domain] = {true, true, false};          // never reported
  EXPECT_EQ(check(firewall).kind, StateKind::open);
  firewall.profiles[profile_public] = {true, true, true};           // block all inbound
  EXPECT_EQ(check(firewall), (FirewallState{StateKind::blocked, {"public"}, {}}));
  firewall.profiles[profile_public] = {true, std::nullopt, std::nullopt};  // failed reads: not allow
  EXPECT_EQ(check(firewall), (FirewallState{StateKind::blocked, {"public"}, {}}));
}

TEST(FirewallCheck, FailuresAreUndeterminedWithTheReason) {
  MemoryFirewall firewall;
  firewall.rules_error = 5;
  EXPECT_EQ(check(firewall), (FirewallState{StateKind::undetermined, {}, "couldn't read the firewall rules: failure (5)"}));
  firewall.open_error = 7;
  EXPECT_EQ(check(firewall).error, "couldn't open the firewall settings: failure (7)");
  std::vector<std::string> logs;
  EXPECT_EQ(run_allow_firewall(firewall, program, expand, describe, [&](std::string l) { logs.push_back(l); }),
            exit_not_changed);
  EXPECT_EQ(logs, std::vector<std::string>{"Windows Firewall: couldn't change the rules: failure (7)"});
}

TEST(FirewallCheck, AFailedAddIsNotChanged) {
  MemoryFirewall firewall;
  firewall.add_error = 9;
  EXPECT_EQ(run_allow_firewall(firewall, program, expand, describe, [](std::string) {}), exit_not_changed);
}

TEST(ElevatedChange, HowTheRunEndedGivesTheOutcome) {
  struct Case {
    ElevatedRun run;
    ChangeResult result;
  };
  const Case cases[] = {
      {{}, {ChangeOutcome::done, {}}},
      {{elevation_declined}, {ChangeOutcome::cancelled, {}}},
      {{0x80070002}, {ChangeOutcome::failed, "failure (2147942402)"}},
      {{0, false}, {ChangeOutcome::failed, "no process"}},
      {{0, true, false}, {ChangeOutcome::failed, "the change took too long"}},
      {{0, true, true, 2}, {ChangeOutcome::failed, "error 2"}},
  };
  for (const auto& c : cases) EXPECT_EQ(change_result(c.run, describe), c.result);
}

TEST(ElevatedChange, TheSwitchStartsTheChangeAndIsNeverAPathToSend) {
  const std::vector<std::string> arguments{"--allow-firewall"};
  EXPECT_TRUE(has_switch(arguments, allow_firewall_switch));
  EXPECT_FALSE(has_switch({"--allow-firewall=1", "allow-firewall"}, allow_firewall_switch));
  const ArgumentPlan plan = plan_arguments(arguments);
  EXPECT_FALSE(plan.did_something);
  EXPECT_TRUE(plan.paths.empty());
}

TEST(FirewallState, LogDescriptions) {
  EXPECT_EQ(describe_state({StateKind::open, {}, {}}), "phones can reach Quillimar");
  EXPECT_EQ(describe_state({StateKind::blocked, {"private", "public"}, {}}),
            "phones would be turned away on private and public networks");
  EXPECT_EQ(describe_state({StateKind::undetermined, {}, "no service"}), "couldn't tell (no service)");
}

}  // namespace
}  // namespace quillimar::desktop::firewall
