#include "support/fake_platform.h"

namespace quillimar::testing {

void FakePlatform::count(const std::string& operation) {
  {
    std::lock_guard lock(mutex_);
    ++calls_[operation];
  }
  // Notified after the lock is released, so a woken thread can take the mutex straight away.
  changed_.notify_all();
}

int FakePlatform::calls(const std::string& operation) const {
  std::lock_guard lock(mutex_);
  auto found = calls_.find(operation);
  // find rather than operator[], which would insert an entry and cannot be used on a const map.
  return found == calls_.end() ? 0 : found->second;
}

bool FakePlatform::wait_for_calls(const std::string& operation, int n) const {
  std::unique_lock lock(mutex_);
  // Gives up with false after 10 seconds. The test is >= n, so calls made before the wait began
  // count and extra ones do no harm.
  return changed_.wait_for(lock, std::chrono::seconds(10), [&] {
    auto found = calls_.find(operation);
    return found != calls_.end() && found->second >= n;
  });
}

void FakePlatform::set_hosting(engine::AddressResult r) {
  std::lock_guard lock(mutex_);
  hosting_ = std::move(r);
}
void FakePlatform::set_join(engine::AddressResult r) {
  std::lock_guard lock(mutex_);
  join_ = std::move(r);
}
void FakePlatform::set_join_time_limit(std::uint32_t seconds) {
  std::lock_guard lock(mutex_);
  join_limit_ = seconds;
}
void FakePlatform::set_free_space(std::optional<std::uint64_t> bytes) {
  std::lock_guard lock(mutex_);
  free_space_ = bytes;
}
void FakePlatform::set_last_device_joined(std::optional<engine::Instant> at) {
  std::lock_guard lock(mutex_);
  last_joined_ = at;
}
void FakePlatform::set_fixed_port(std::uint16_t port) {
  std::lock_guard lock(mutex_);
  fixed_port_ = port;
}
void FakePlatform::hold_joins() {
  std::lock_guard lock(mutex_);
  joins_held_ = true;
}
void FakePlatform::release_joins() {
  {
    std::lock_guard lock(mutex_);
    joins_held_ = false;
  }
  // notify_all, because count waiters share this condition variable and a single wake-up could go
  // to one of them instead of a held join.
  changed_.notify_all();
}

engine::AddressResult FakePlatform::start_hosting(const std::string&, const std::string&) {
  count("start_hosting");
  std::lock_guard lock(mutex_);
  return hosting_;
}
void FakePlatform::stop_hosting() { count("stop_hosting"); }
engine::AddressResult FakePlatform::join_phone_network(const qr::CodeInfo&) {
  count("join_phone_network");
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return !joins_held_; });
  return join_;
}
void FakePlatform::leave_phone_network() { count("leave_phone_network"); }
std::uint32_t FakePlatform::join_time_limit() {
  std::lock_guard lock(mutex_);
  return join_limit_;
}
std::optional<std::uint64_t> FakePlatform::free_space(const std::filesystem::path&) {
  std::lock_guard lock(mutex_);
  return free_space_;
}
std::string FakePlatform::system_description() { return "pc=\"Test maker Test model\" test=1 app=1.0"; }
std::optional<engine::Instant> FakePlatform::last_device_joined() {
  std::lock_guard lock(mutex_);
  return last_joined_;
}
std::uint16_t FakePlatform::fixed_port() {
  std::lock_guard lock(mutex_);
  return fixed_port_;
}
void FakePlatform::set_check_fast(std::optional<std::string> refusal) {
  std::lock_guard lock(mutex_);
  check_fast_ = std::move(refusal);
}
void FakePlatform::set_join_for_switch(engine::AddressResult r) {
  std::lock_guard lock(mutex_);
  join_for_switch_ = std::move(r);
}
std::uint32_t FakePlatform::checked_frequency() const {
  std::lock_guard lock(mutex_);
  return checked_frequency_;
}
std::optional<std::string> FakePlatform::check_fast(std::uint32_t frequency_mhz) {
  count("check_fast");
  std::lock_guard lock(mutex_);
  checked_frequency_ = frequency_mhz;
  return check_fast_;
}
engine::AddressResult FakePlatform::join_for_switch(const qr::CodeInfo&) {
  count("join_for_switch");
  std::lock_guard lock(mutex_);
  return join_for_switch_;
}
void FakePlatform::stop_hosting_for_switch() { count("stop_hosting_for_switch"); }

os::SocketResult FakeNet::listen(std::uint16_t port) {
  // Recorded before the check, so refused ports show up in the list too.
  listen_calls.push_back(port);
  if (taken.count(port) != 0) {
    os::SocketResult refused;
    refused.status = os::IoStatus::failed;
    refused.error = "Address already in use";
    return refused;
  }
  // Port 0 lets the system pick a free port, so the real port differs from the one asked for and
  // must be read from the socket.
  return os::Socket::listen_ipv4(0);
}

os::SocketResult FakeNet::connect(const std::string&, std::uint16_t port, std::chrono::milliseconds time_limit) {
  attempts.push_back({port, time_limit});
  os::SocketResult result;
  if (answering.count(port) != 0) {
    // A real connected socket stands in for the answer.
    os::SocketResult listener = os::Socket::listen_ipv4(0);
    // Nothing calls accept: the system completes the connection from the listener's queue. The
    // caller's time limit is recorded above but not used here.
    return os::Socket::connect("127.0.0.1", listener.socket.local_port(), std::chrono::seconds(5));
  }
  result.status = os::IoStatus::failed;
  result.error = "Connection refused";
  return result;
}

}  // namespace quillimar::testing
