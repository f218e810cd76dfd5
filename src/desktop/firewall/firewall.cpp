#include "desktop/firewall/firewall.h"

#include "core/text/utf8.h"

namespace quillimar::desktop::firewall {

bool rule_matches_program(const Rule& rule, std::string_view program_path, const ExpandVariables& expand) {
  if (rule.application_name.empty()) return false;
  std::string name = rule.application_name;
  if (name.find('%') != std::string::npos && expand) name = expand(name);
  if (text::trim_white_space(name) != program_path) return false;
  return rule.direction == direction_inbound && rule.enabled &&
         (rule.protocol == protocol_any || rule.protocol == protocol_tcp);
}

FirewallState check_firewall(FirewallSettings& settings, std::string_view program_path,
                             const ExpandVariables& expand, const DescribeError& describe) {
  if (const auto error = settings.open())
    return {StateKind::undetermined, {}, "couldn't open the firewall settings: " + describe(error)};
  std::vector<Rule> rules;
  if (const auto error = settings.rules(rules))
    return {StateKind::undetermined, {}, "couldn't read the firewall rules: " + describe(error)};
  std::int32_t allowed = 0, blocked = 0;
  for (const auto& rule : rules) {
    if (!rule_matches_program(rule, program_path, expand)) continue;
    if (rule.action == action_allow) allowed |= rule.profiles;
    if (rule.action == action_block) blocked |= rule.profiles;
  }
  // The domain profile is never reported: a phone never joins through it.
  const std::pair<std::int32_t, const char*> reported[] = {{profile_private, "private"}, {profile_public, "public"}};
  FirewallState state{StateKind::open, {}, {}};
  for (const auto& [bit, name] : reported) {
    const ProfileFacts facts = settings.profile(bit);
    if (!facts.firewall_enabled) continue;
    const bool blocks = facts.block_all_inbound.value_or(false) || (blocked & bit) != 0 ||
                        (!facts.default_inbound_allows.value_or(false) && (allowed & bit) == 0);
    if (blocks) state.blocked_profiles.emplace_back(name);
  }
  if (!state.blocked_profiles.empty()) state.kind = StateKind::blocked;
  return state;
}

int run_allow_firewall(FirewallSettings& settings, std::string_view program_path, const ExpandVariables& expand,
                       const DescribeError& describe, const std::function<void(std::string)>& log) {
  const auto failed = [&](std::uint32_t error) {
    log("Windows Firewall: couldn't change the rules: " + describe(error));
    return exit_not_changed;
  };
  if (const auto error = settings.open()) return failed(error);
  std::vector<Rule> rules;
  if (const auto error = settings.rules(rules)) return failed(error);
  std::size_t switched_off = 0;
  for (std::size_t i = 0; i < rules.size(); ++i) {
    if (rules[i].action != action_block || !rule_matches_program(rules[i], program_path, expand)) continue;
    if (const auto error = settings.disable_rule(i)) return failed(error);
    ++switched_off;
  }
  settings.remove_rule(rule_name);  // an older copy of our rule; it may not be there
  const Rule allow{std::string(program_path), direction_inbound, true, protocol_tcp, all_profiles, action_allow};
  if (const auto error = settings.add_rule(allow, rule_name, rule_description)) return failed(error);
  log("Windows Firewall: allowed Quillimar on all networks (switched off " + std::to_string(switched_off) +
      " rule(s) that blocked it)");
  return exit_changed;
}

ChangeResult change_result(const ElevatedRun& run, const DescribeError& describe) {
  if (run.start_error == elevation_declined) return {ChangeOutcome::cancelled, {}};
  if (run.start_error != 0) return {ChangeOutcome::failed, describe(run.start_error)};
  if (!run.has_process) return {ChangeOutcome::failed, "no process"};
  if (!run.finished) return {ChangeOutcome::failed, "the change took too long"};
  if (run.exit_code != 0) return {ChangeOutcome::failed, "error " + std::to_string(run.exit_code)};
  return {ChangeOutcome::done, {}};
}

std::string describe_state(const FirewallState& state) {
  switch (state.kind) {
    case StateKind::open: return "phones can reach Quillimar";
    case StateKind::blocked: {
      std::string kinds;
      for (const auto& name : state.blocked_profiles) kinds += (kinds.empty() ? "" : " and ") + name;
      return "phones would be turned away on " + kinds + " networks";
    }
    case StateKind::undetermined: break;
  }
  return "couldn't tell (" + state.error + ")";
}

}  // namespace quillimar::desktop::firewall
