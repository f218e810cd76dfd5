#include "cli/console_platform.h"

#include "app/log/system_description.h"
#include "app/util/free_space.h"

namespace quillimar::cli {

namespace {
constexpr std::uint32_t loopback = 0x7F000001;
}

engine::AddressResult ConsolePlatform::start_hosting(const std::string&, const std::string&) {
  return engine::AddressResult::success(lan_address().value_or(loopback));
}

engine::AddressResult ConsolePlatform::join_phone_network(const codes::CodeInfo& phone) {
  if (peer_) return engine::AddressResult::success(*peer_);
  return engine::AddressResult::success(phone.phone_address.value_or(loopback));
}

std::optional<std::uint64_t> ConsolePlatform::free_space(const std::filesystem::path& folder) {
  return app::free_space(folder);
}

std::string ConsolePlatform::system_description() { return app::system_description(); }

}  // namespace quillimar::cli
