#pragma once
// The program's command-line arguments, at start and when a second copy hands its own over.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillimar::desktop {

inline constexpr std::string_view allow_firewall_switch = "--allow-firewall";
inline constexpr std::string_view updated_switch = "--updated";
inline constexpr std::string_view startup_switch = "--startup";
// The uninstaller's: forget this PC's Wi-Fi profiles for phones' networks, then end.
inline constexpr std::string_view forget_networks_switch = "--forget-networks";
// WM_COPYDATA's dwData for a second copy's arguments.
inline constexpr std::uintptr_t hand_over_tag = 0x514C0001;

bool has_switch(const std::vector<std::string>& arguments, std::string_view name);

// How the system started a packaged copy (its activation kind); this one means its startup task.
inline constexpr int startup_task_activation = 1020;
// A plain installation's Run value passes "--startup"; a packaged copy knows by its activation
// kind (nothing when not packaged or unknown).
bool started_at_login(const std::vector<std::string>& arguments, std::optional<int> activation_kind);

// "quillimar:" in any ASCII case at the start.
bool is_code_link_argument(std::string_view argument);

struct ArgumentPlan {
  std::vector<std::string> code_links;         // in order
  std::vector<std::filesystem::path> paths;    // to send as one SendPaths
  bool did_something = false;                  // at least one argument was not a switch
};

ArgumentPlan plan_arguments(const std::vector<std::string>& arguments);

// What a second copy sends: the arguments joined with "\n" (no terminating zero).
std::u16string hand_over_text(const std::vector<std::string>& arguments);
// What the running copy takes from it: an odd byte dropped, invalid units replaced, split at
// "\n", empty pieces dropped.
std::vector<std::string> read_hand_over(const void* data, std::size_t bytes);

}  // namespace quillimar::desktop
