#include "app/lan/lan_platform.h"

#include "app/lan/discovery.h"
#include "app/log/system_description.h"
#include "app/os/datagram.h"
#include "app/util/free_space.h"
#include "core/crypto/crypto.h"

namespace quillimar::app::lan {

engine::AddressResult LanPlatform::start_hosting(const std::string&, const std::string&) {
  return engine::AddressResult::success(app::net::outward_address().value_or(app::net::loopback_address));
}

engine::AddressResult LanPlatform::join_phone_network(const qr::CodeInfo& phone) {
  if (peer_) return engine::AddressResult::success(*peer_);
  if (phone.phone_address) return engine::AddressResult::success(*phone.phone_address);
  {
    std::lock_guard lock(found_lock_);
    if (found_ && found_->code_secret == phone.code_secret) {
      return engine::AddressResult::success(found_->address, found_->port);
    }
  }
  const std::optional<SecretBytes> secret = crypto::secret_from_hex(phone.code_secret);
  if (!secret) return engine::AddressResult::failure("the code's secret is not hex");
  const std::optional<FoundComputer> found = find_code_on_network(secret->view());
  if (!found) {
    return engine::AddressResult::failure(not_found_);
  }
  std::lock_guard lock(found_lock_);
  found_ = Found{phone.code_secret, found->address, found->port};
  return engine::AddressResult::success(found->address, found->port);
}

std::optional<std::uint64_t> LanPlatform::free_space(const std::filesystem::path& folder) {
  return app::free_space(folder);
}

std::string LanPlatform::system_description() { return app::system_description(); }

}  // namespace quillimar::app::lan
