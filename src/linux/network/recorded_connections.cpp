#include "linux/network/recorded_connections.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <system_error>

#include "app/util/whole_file.h"

namespace quillimar::linux_desktop::network {

namespace {

std::string uuid_in(const ConnectionSettings& settings) {
  const auto connection = settings.find("connection");
  if (connection == settings.end()) return {};
  const auto uuid = connection->second.find("uuid");
  if (uuid == connection->second.end() || !std::holds_alternative<std::string>(uuid->second)) return {};
  return std::get<std::string>(uuid->second);
}

// A UUID as NetworkManager writes one; anything else in the note is not ours to act on.
bool looks_like_uuid(const std::string& text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

RecordedConnections::RecordedConnections(std::shared_ptr<NetworkManager> nm, std::filesystem::path note)
    : nm_(std::move(nm)), note_(std::move(note)) {
  if (note_.empty()) return;
  std::filesystem::path lock = note_;
  lock += ".lock";
  held_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (held_ < 0 || ::flock(held_, LOCK_EX | LOCK_NB) != 0) {
    note_.clear();
    return;
  }
  std::ifstream in(note_);
  for (std::string line; std::getline(in, line);)
    if (looks_like_uuid(line)) noted_.push_back({line, {}});
}

RecordedConnections::~RecordedConnections() {
  if (held_ >= 0) ::close(held_);
}

std::vector<std::string> RecordedConnections::left_by_earlier_runs() const {
  std::lock_guard guard(lock_);
  std::vector<std::string> left;
  for (const Noted& n : noted_)
    if (n.connection.empty()) left.push_back(n.uuid);
  return left;
}

void RecordedConnections::forget(const std::vector<std::string>& uuids) {
  std::lock_guard guard(lock_);
  std::erase_if(noted_, [&](const Noted& n) {
    return n.connection.empty() && std::find(uuids.begin(), uuids.end(), n.uuid) != uuids.end();
  });
  write_note();
}

Answer<ObjectPath> RecordedConnections::add_connection(const ConnectionSettings& settings) {
  const std::string uuid = uuid_in(settings);
  if (!uuid.empty()) {
    std::lock_guard guard(lock_);
    noted_.push_back({uuid, {}});
    write_note();
  }
  Answer<ObjectPath> added = nm_->add_connection(settings);
  std::lock_guard guard(lock_);
  const auto found = std::find_if(noted_.begin(), noted_.end(), [&](const Noted& n) { return n.uuid == uuid; });
  if (found != noted_.end()) {
    if (added.ok()) {
      found->connection = added.value;
    } else {
      noted_.erase(found);
      write_note();
    }
  }
  return added;
}

Done RecordedConnections::delete_connection(const ObjectPath& connection) {
  Done refused = nm_->delete_connection(connection);
  // One NetworkManager kept stays noted, for the next copy to try again.
  if (refused) return refused;
  std::lock_guard guard(lock_);
  if (std::erase_if(noted_, [&](const Noted& n) { return n.connection == connection; }) > 0) write_note();
  return std::nullopt;
}

bool RecordedConnections::made_by_us(const ActiveConnection& on) {
  std::lock_guard guard(lock_);
  return !on.uuid.empty() &&
         std::any_of(noted_.begin(), noted_.end(), [&](const Noted& n) { return n.uuid == on.uuid; });
}

void RecordedConnections::write_note() {
  if (note_.empty()) return;
  std::error_code error;
  if (noted_.empty()) {
    std::filesystem::remove(note_, error);
    return;
  }
  std::string text;
  for (const Noted& n : noted_) text += n.uuid + "\n";
  std::filesystem::path part = note_;
  part += ".part";
  app::write_whole_file(note_, part, text);
}

}  // namespace quillimar::linux_desktop::network
