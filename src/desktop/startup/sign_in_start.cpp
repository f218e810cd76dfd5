#include "desktop/startup/sign_in_start.h"

#include "core/i18n/i18n.h"
#include "desktop/arguments.h"

namespace quillimar::desktop::sign_in {

namespace {
bool task_on(std::int32_t state) { return state == task_enabled || state == task_enabled_by_policy; }
}  // namespace

std::string run_value_data(std::string_view program_path) {
  return "\"" + std::string(program_path) + "\" " + std::string(startup_switch);
}

bool startup_enabled(StartupSystem& system, bool packaged) {
  if (!packaged) return system.run_value_exists();
  std::int32_t state = 0;
  return system.task_state(state) == 0 && task_on(state);
}

std::optional<std::string> set_startup(StartupSystem& system, bool packaged, bool on, std::string_view program_path,
                                       const DescribeError& describe) {
  if (!packaged) {
    if (!on) {
      system.delete_run_value();  // already gone is as good
      return std::nullopt;
    }
    if (const auto error = system.set_run_value(run_value_data(program_path))) return describe(error);
    return std::nullopt;
  }
  if (!on) {
    if (const auto error = system.disable_task()) return describe(error);
    return std::nullopt;
  }
  std::int32_t state = 0;
  if (const auto error = system.request_task_enable(state)) return describe(error);
  if (!task_on(state)) return std::string(i18n::text_for("win_startup_refused"));
  return std::nullopt;
}

namespace {

class SignInSwitch final : public StartAtLogin {
 public:
  SignInSwitch(std::shared_ptr<StartupSystem> system, bool packaged, std::string program_path, DescribeError describe,
               LogSink log)
      : system_(std::move(system)),
        packaged_(packaged),
        program_path_(std::move(program_path)),
        describe_(std::move(describe)),
        log_(std::move(log)) {}

  bool is_on() override { return startup_enabled(*system_, packaged_); }
  std::optional<std::string> set(bool on) override {
    std::optional<std::string> refused = set_startup(*system_, packaged_, on, program_path_, describe_);
    if (refused) log_("Start at sign-in not changed: " + *refused);
    return refused;
  }

 private:
  std::shared_ptr<StartupSystem> system_;
  bool packaged_;
  std::string program_path_;
  DescribeError describe_;
  LogSink log_;
};

}  // namespace

std::shared_ptr<StartAtLogin> sign_in_switch(std::shared_ptr<StartupSystem> system, bool packaged,
                                             std::string program_path, DescribeError describe, LogSink log) {
  return std::make_shared<SignInSwitch>(std::move(system), packaged, std::move(program_path), std::move(describe),
                                        std::move(log));
}

}  // namespace quillimar::desktop::sign_in
