/*
 * Gives the engine a platform object whose address-returning Wi-Fi calls log a line and return a
 * failure at once, while the matching stop and leave calls do nothing. Free space questions go to
 * the function the caller passed in, and the system description comes from the app's logging code.
 * The concrete class is local to this source, so callers hold it only through the engine's
 * interface.
 */
#include "win/program_platform.h"

#include "app/log/system_description.h"
#include "core/i18n/i18n.h"

namespace quillimar::win {

namespace {

// This build has no Wi-Fi operations: every one fails with "not implemented" (E_NOTIMPL), so
// the engine reports a real failure instead of a network that never came up.
constexpr const char* not_implemented = "0x80004001";

class WithoutWifi final : public engine::Platform {
 public:
  WithoutWifi(FreeSpace free_space, std::function<void(std::string)> log)
      : free_space_(std::move(free_space)), log_(std::move(log)) {}

  engine::AddressResult start_hosting(const std::string&, const std::string&) override { return failure("hosting"); }
  void stop_hosting() override {}
  engine::AddressResult join_phone_network(const codes::CodeInfo&) override { return failure("joining"); }
  void leave_phone_network() override {}
  std::uint32_t join_time_limit() override { return 75; }
  std::optional<std::uint64_t> free_space(const std::filesystem::path& folder) override { return free_space_(folder); }
  std::string system_description() override { return app::system_description(); }
  std::optional<engine::Instant> last_device_joined() override { return std::nullopt; }
  std::uint16_t fixed_port() override { return 0; }
  std::optional<std::string> check_fast(std::uint32_t) override { return std::string("not-supported"); }
  engine::AddressResult join_for_switch(const codes::CodeInfo&) override { return failure("joining for the switch"); }
  void stop_hosting_for_switch() override {}

 private:
  // Logs first, then returns the translated error text with the code filled in. The name of the
  // operation goes only into the log, so the engine gets the same text whichever call failed.
  engine::AddressResult failure(const char* what) {
    log_(std::string("Wi-Fi ") + what + ": not built yet");
    return engine::AddressResult::failure(i18n::filled_text_for("win_error_code", {{"code", not_implemented}}));
  }

  // Called without a check, so the maker must pass a real callable: an empty std::function throws
  // std::bad_function_call.
  FreeSpace free_space_;
  std::function<void(std::string)> log_;
};

}  // namespace

std::shared_ptr<engine::Platform> make_program_platform(FreeSpace free_space, std::function<void(std::string)> log) {
  return std::make_shared<WithoutWifi>(std::move(free_space), std::move(log));
}

}  // namespace quillimar::win
