#pragma once
// Starting the program when the person signs in: a Run value for a plain installation, the
// startup task for a packaged one.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/log_sink.h"
#include "desktop/startup/start_at_login.h"

namespace quillimar::desktop::sign_in {

inline constexpr std::string_view run_key = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr std::string_view run_value_name = "Quillimar";
inline constexpr std::string_view startup_task_id = "QuillimarStartup";

inline constexpr std::int32_t task_enabled = 2;
inline constexpr std::int32_t task_enabled_by_policy = 4;

// What the Run value holds: the program in quotes and its start-at-sign-in switch.
std::string run_value_data(std::string_view program_path);

// Windows' side; calls that can fail give 0 or the HRESULT (or Win32 error).
class StartupSystem {
 public:
  virtual ~StartupSystem() = default;
  virtual bool run_value_exists() = 0;
  virtual std::uint32_t set_run_value(const std::string& data) = 0;
  virtual void delete_run_value() = 0;
  virtual std::uint32_t task_state(std::int32_t& state) = 0;
  virtual std::uint32_t request_task_enable(std::int32_t& state) = 0;
  virtual std::uint32_t disable_task() = 0;
};

using DescribeError = std::function<std::string(std::uint32_t code)>;

bool startup_enabled(StartupSystem& system, bool packaged);

// Nothing when done; otherwise the text for the Settings screen.
std::optional<std::string> set_startup(StartupSystem& system, bool packaged, bool on, std::string_view program_path,
                                       const DescribeError& describe);

// The Settings screen's switch over the system's side; a refusal's text goes to the log too.
std::shared_ptr<StartAtLogin> sign_in_switch(std::shared_ptr<StartupSystem> system, bool packaged,
                                             std::string program_path, DescribeError describe, LogSink log);

}  // namespace quillimar::desktop::sign_in
