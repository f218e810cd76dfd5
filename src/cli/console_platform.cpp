#include "cli/console_platform.h"

#include <limits>
#include <system_error>

#include "app/log/system_description.h"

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
  std::error_code error;
  std::filesystem::path at = folder;
  // The nearest folder on the path that exists.
  while (!at.empty() && !std::filesystem::exists(at, error)) {
    if (at == at.parent_path()) break;
    at = at.parent_path();
  }
  if (at.empty()) at = ".";
  const std::filesystem::space_info space = std::filesystem::space(at, error);
  if (error || space.available == static_cast<std::uintmax_t>(-1)) return std::nullopt;
  constexpr auto most = static_cast<std::uintmax_t>(std::numeric_limits<std::int64_t>::max());
  return static_cast<std::uint64_t>(std::min(space.available, most));
}

std::string ConsolePlatform::system_description() { return app::system_description(); }

}  // namespace quillimar::cli
