#pragma once
// NetworkManager as the program uses it, with a note on disk of each connection of ours that
// exists: NetworkManager keeps one until it restarts, also when the copy that made it was
// killed, and the person's next copy reads the note to take down what that one left up. The
// note is the person's own, so one person's copy never touches another's; and a copy holds it
// for its whole run, so of two copies of one person only the first reads or writes it.
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "linux/network/network_manager.h"

namespace quillimar::linux_desktop::network {

class RecordedConnections final : public NetworkManager {
 public:
  // The note in this file; what it holds already came from earlier runs. When another copy
  // holds the note, this one keeps none.
  RecordedConnections(std::shared_ptr<NetworkManager> nm, std::filesystem::path note);
  ~RecordedConnections() override;
  RecordedConnections(const RecordedConnections&) = delete;
  RecordedConnections& operator=(const RecordedConnections&) = delete;

  // The connections earlier runs made and did not delete, by their UUIDs.
  std::vector<std::string> left_by_earlier_runs() const;
  // Drops these from the note, once they are taken down or found gone.
  void forget(const std::vector<std::string>& uuids);

  bool running() override { return nm_->running(); }
  Answer<std::vector<WifiDevice>> wifi_devices() override { return nm_->wifi_devices(); }
  Answer<DeviceState> device_state(const ObjectPath& device) override { return nm_->device_state(device); }
  Answer<std::optional<ActiveConnection>> active_connection(const ObjectPath& device) override {
    return nm_->active_connection(device);
  }
  Done request_scan(const ObjectPath& device) override { return nm_->request_scan(device); }
  Answer<std::vector<AccessPoint>> access_points(const ObjectPath& device) override {
    return nm_->access_points(device);
  }
  // Noted before it is asked for, so a copy killed in between leaves no connection unnoted.
  Answer<ObjectPath> add_connection(const ConnectionSettings& settings) override;
  Answer<ObjectPath> activate(const ObjectPath& connection, const ObjectPath& device) override {
    return nm_->activate(connection, device);
  }
  Answer<Ipv4> ipv4(const ObjectPath& active) override { return nm_->ipv4(active); }
  Done deactivate(const ObjectPath& active) override { return nm_->deactivate(active); }
  Done delete_connection(const ObjectPath& connection) override;
  // One this run or an earlier one noted; a connection merely named like ours is the person's.
  bool made_by_us(const ActiveConnection& on) override;

 private:
  struct Noted {
    std::string uuid;
    ObjectPath connection;  // empty for an earlier run's, or until NetworkManager answers
  };
  void write_note();  // with lock_ held

  std::shared_ptr<NetworkManager> nm_;
  std::filesystem::path note_;  // empty: no note kept
  int held_ = -1;               // the lock beside the note, for the whole run
  mutable std::mutex lock_;
  std::vector<Noted> noted_;
};

}  // namespace quillimar::linux_desktop::network
