#include "linux/os/networkmanager_bus.h"

#include <arpa/inet.h>
#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstring>
#include <type_traits>

namespace quillimar::linux_desktop::os {

using network::Answer;
using network::BusError;
using network::Done;
using network::ObjectPath;

namespace {

constexpr const char* service = "org.freedesktop.NetworkManager";
constexpr const char* manager_path = "/org/freedesktop/NetworkManager";
constexpr const char* manager_iface = "org.freedesktop.NetworkManager";
constexpr const char* settings_path = "/org/freedesktop/NetworkManager/Settings";
constexpr const char* settings_iface = "org.freedesktop.NetworkManager.Settings";
constexpr const char* connection_iface = "org.freedesktop.NetworkManager.Settings.Connection";
constexpr const char* device_iface = "org.freedesktop.NetworkManager.Device";
constexpr const char* wireless_iface = "org.freedesktop.NetworkManager.Device.Wireless";
constexpr const char* active_iface = "org.freedesktop.NetworkManager.Connection.Active";
constexpr const char* ip4_iface = "org.freedesktop.NetworkManager.IP4Config";
constexpr const char* access_point_iface = "org.freedesktop.NetworkManager.AccessPoint";
constexpr std::uint32_t wifi_device_type = 2;  // NM_DEVICE_TYPE_WIFI
constexpr const char* no_object = "/";
// polkit may ask the person for a password meanwhile.
constexpr std::uint64_t call_limit_usec = 60'000'000;

struct Reply {
  sd_bus_message* message = nullptr;
  Reply() = default;
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
  ~Reply() { sd_bus_message_unref(message); }
};

struct CallError {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  CallError() = default;
  CallError(const CallError&) = delete;
  CallError& operator=(const CallError&) = delete;
  ~CallError() { sd_bus_error_free(&error); }
};

BusError from_errno(int r) {
  const int code = -r;
  if (code == ECONNREFUSED || code == ENOENT) return {"org.freedesktop.DBus.Error.NoServer", std::strerror(code)};
  if (code == ENOTCONN || code == ECONNRESET || code == EPIPE)
    return {"org.freedesktop.DBus.Error.Disconnected", std::strerror(code)};
  return {"org.freedesktop.DBus.Error.Failed", std::strerror(code)};
}

BusError failure(int r, const CallError& e) {
  if (sd_bus_error_is_set(&e.error)) return {e.error.name, e.error.message ? e.error.message : ""};
  return from_errno(r);
}

BusError unreadable() { return {"org.freedesktop.DBus.Error.InvalidSignature", "NetworkManager's answer had another form"}; }

std::optional<std::uint32_t> address_value(const char* text) {
  in_addr address{};
  if (!text || inet_pton(AF_INET, text, &address) != 1) return std::nullopt;
  return ntohl(address.s_addr);
}

int append_value(sd_bus_message* m, const network::SettingValue& value) {
  return std::visit(
      [m](const auto& v) -> int {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, bool>) {
          return sd_bus_message_append(m, "v", "b", static_cast<int>(v));
        } else if constexpr (std::is_same_v<T, std::uint32_t>) {
          return sd_bus_message_append(m, "v", "u", v);
        } else if constexpr (std::is_same_v<T, std::string>) {
          return sd_bus_message_append(m, "v", "s", v.c_str());
        } else if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) {
          int r = sd_bus_message_open_container(m, 'v', "ay");
          if (r >= 0) r = sd_bus_message_append_array(m, 'y', v.data(), v.size());
          return r < 0 ? r : sd_bus_message_close_container(m);
        } else {
          int r = sd_bus_message_open_container(m, 'v', "as");
          if (r >= 0) r = sd_bus_message_open_container(m, 'a', "s");
          for (const std::string& item : v)
            if (r >= 0) r = sd_bus_message_append(m, "s", item.c_str());
          if (r >= 0) r = sd_bus_message_close_container(m);
          return r < 0 ? r : sd_bus_message_close_container(m);
        }
      },
      value);
}

// a{sa{sv}}
int append_settings(sd_bus_message* m, const network::ConnectionSettings& settings) {
  int r = sd_bus_message_open_container(m, 'a', "{sa{sv}}");
  for (const auto& [setting, keys] : settings) {
    if (r >= 0) r = sd_bus_message_open_container(m, 'e', "sa{sv}");
    if (r >= 0) r = sd_bus_message_append(m, "s", setting.c_str());
    if (r >= 0) r = sd_bus_message_open_container(m, 'a', "{sv}");
    for (const auto& [key, value] : keys) {
      if (r >= 0) r = sd_bus_message_open_container(m, 'e', "sv");
      if (r >= 0) r = sd_bus_message_append(m, "s", key.c_str());
      if (r >= 0) r = append_value(m, value);
      if (r >= 0) r = sd_bus_message_close_container(m);
    }
    if (r >= 0) r = sd_bus_message_close_container(m);
    if (r >= 0) r = sd_bus_message_close_container(m);
  }
  return r < 0 ? r : sd_bus_message_close_container(m);
}

// The "address" entries of AddressData (aa{sv}), in order.
int read_addresses(sd_bus_message* m, std::vector<std::uint32_t>& addresses) {
  int r = sd_bus_message_enter_container(m, 'a', "a{sv}");
  while (r >= 0 && (r = sd_bus_message_enter_container(m, 'a', "{sv}")) > 0) {
    while ((r = sd_bus_message_enter_container(m, 'e', "sv")) > 0) {
      const char* key = nullptr;
      r = sd_bus_message_read(m, "s", &key);
      if (r >= 0 && key && std::strcmp(key, "address") == 0) {
        const char* text = nullptr;
        r = sd_bus_message_read(m, "v", "s", &text);
        if (auto address = address_value(text)) addresses.push_back(*address);
      } else if (r >= 0) {
        r = sd_bus_message_skip(m, "v");
      }
      if (r >= 0) r = sd_bus_message_exit_container(m);
      if (r < 0) return r;
    }
    if (r >= 0) r = sd_bus_message_exit_container(m);
  }
  return r < 0 ? r : sd_bus_message_exit_container(m);
}

// The calls themselves, on an open bus, under the owner's lock.
class Calls {
 public:
  explicit Calls(sd_bus* bus) : bus_(bus) {}

  Answer<std::uint32_t> number(const ObjectPath& path, const char* iface, const char* name) {
    CallError e;
    std::uint32_t value = 0;
    const int r = sd_bus_get_property_trivial(bus_, service, path.c_str(), iface, name, &e.error, 'u', &value);
    if (r < 0) return {0, failure(r, e)};
    return {value, {}};
  }

  // A property of type "s" or "o".
  Answer<std::string> text(const ObjectPath& path, const char* iface, const char* name, const char* type) {
    CallError e;
    Reply reply;
    int r = sd_bus_get_property(bus_, service, path.c_str(), iface, name, &e.error, &reply.message, type);
    if (r < 0) return {{}, failure(r, e)};
    const char* value = nullptr;
    r = sd_bus_message_read_basic(reply.message, type[0], &value);
    if (r < 0 || !value) return {{}, unreadable()};
    return {value, {}};
  }

  Answer<std::vector<ObjectPath>> paths(const char* path, const char* iface, const char* method) {
    CallError e;
    Reply reply;
    int r = sd_bus_call_method(bus_, service, path, iface, method, &e.error, &reply.message, "");
    if (r < 0) return {{}, failure(r, e)};
    char** list = nullptr;
    r = sd_bus_message_read_strv(reply.message, &list);
    if (r < 0) return {{}, unreadable()};
    std::vector<ObjectPath> found;
    for (char** item = list; item && *item; ++item) {
      found.emplace_back(*item);
      std::free(*item);
    }
    std::free(list);
    return {found, {}};
  }

  // A call whose answer is one object path.
  Answer<ObjectPath> path_from(sd_bus_message* call) {
    CallError e;
    Reply reply;
    int r = sd_bus_call(bus_, call, 0, &e.error, &reply.message);
    if (r < 0) return {{}, failure(r, e)};
    const char* path = nullptr;
    if (sd_bus_message_read_basic(reply.message, 'o', &path) < 0 || !path) return {{}, unreadable()};
    return {path, {}};
  }

  Answer<ObjectPath> call_for_path(const char* path, const char* iface, const char* method,
                                   int (*append)(sd_bus_message*, const void*), const void* arguments) {
    Reply call;
    int r = sd_bus_message_new_method_call(bus_, &call.message, service, path, iface, method);
    if (r >= 0) r = append(call.message, arguments);
    if (r < 0) return {{}, from_errno(r)};
    return path_from(call.message);
  }

  Answer<network::AccessPoint> access_point(const ObjectPath& path) {
    network::AccessPoint ap;
    CallError e;
    Reply reply;
    int r = sd_bus_get_property(bus_, service, path.c_str(), access_point_iface, "Ssid", &e.error, &reply.message, "ay");
    if (r < 0) return {{}, failure(r, e)};
    const void* bytes = nullptr;
    std::size_t size = 0;
    if (sd_bus_message_read_array(reply.message, 'y', &bytes, &size) < 0) return {{}, unreadable()};
    ap.ssid.assign(static_cast<const char*>(bytes), size);
    const auto frequency = number(path, access_point_iface, "Frequency");
    if (!frequency.ok()) return {{}, frequency.error};
    ap.frequency_mhz = frequency.value;
    CallError strength_error;
    std::uint8_t strength = 0;
    r = sd_bus_get_property_trivial(bus_, service, path.c_str(), access_point_iface, "Strength", &strength_error.error,
                                    'y', &strength);
    if (r < 0) return {{}, failure(r, strength_error)};
    ap.strength = strength;
    return {ap, {}};
  }

  Answer<std::vector<std::uint32_t>> addresses(const ObjectPath& ip4) {
    CallError e;
    Reply reply;
    int r = sd_bus_get_property(bus_, service, ip4.c_str(), ip4_iface, "AddressData", &e.error, &reply.message,
                                "aa{sv}");
    if (r < 0) return {{}, failure(r, e)};
    std::vector<std::uint32_t> found;
    // sd_bus_get_property enters the variant; AddressData's array comes next.
    if (read_addresses(reply.message, found) < 0) return {{}, unreadable()};
    return {found, {}};
  }

  Done call(const char* path, const char* iface, const char* method, const char* types, const char* argument) {
    CallError e;
    const int r = argument ? sd_bus_call_method(bus_, service, path, iface, method, &e.error, nullptr, types, argument)
                           : sd_bus_call_method(bus_, service, path, iface, method, &e.error, nullptr, types);
    if (r < 0) return failure(r, e);
    return std::nullopt;
  }


 private:
  sd_bus* bus_;
};

int append_connection_settings(sd_bus_message* m, const void* settings) {
  return append_settings(m, *static_cast<const network::ConnectionSettings*>(settings));
}

struct Activation {
  const ObjectPath* connection;
  const ObjectPath* device;
};

int append_activation(sd_bus_message* m, const void* arguments) {
  const auto* a = static_cast<const Activation*>(arguments);
  return sd_bus_message_append(m, "ooo", a->connection->c_str(), a->device->c_str(), no_object);
}

}  // namespace

std::shared_ptr<NetworkManagerBus> NetworkManagerBus::on_system_bus() { return std::make_shared<NetworkManagerBus>(""); }

std::shared_ptr<NetworkManagerBus> NetworkManagerBus::at_address(std::string address) {
  return std::make_shared<NetworkManagerBus>(std::move(address));
}

NetworkManagerBus::NetworkManagerBus(std::string address) : address_(std::move(address)) {}

NetworkManagerBus::~NetworkManagerBus() { sd_bus_flush_close_unref(bus_); }

// A bus that cannot be opened is a missing service.
template <class Job>
auto NetworkManagerBus::with_bus(Job job) {
  using Result = decltype(job(std::declval<Calls&>()));
  std::lock_guard guard(lock_);
  if (bus_ && sd_bus_is_open(bus_) <= 0) bus_ = sd_bus_flush_close_unref(bus_);
  if (!bus_) {
    sd_bus* opened = nullptr;
    int r = 0;
    if (address_.empty()) {
      r = sd_bus_open_system(&opened);
    } else {
      r = sd_bus_new(&opened);
      if (r >= 0) r = sd_bus_set_address(opened, address_.c_str());
      if (r >= 0) r = sd_bus_set_bus_client(opened, 1);
      if (r >= 0) r = sd_bus_start(opened);
    }
    if (r >= 0) r = sd_bus_set_allow_interactive_authorization(opened, 1);
    if (r >= 0) r = sd_bus_set_method_call_timeout(opened, call_limit_usec);
    if (r < 0) {
      sd_bus_flush_close_unref(opened);
      const BusError error{"org.freedesktop.DBus.Error.NoServer", std::strerror(-r)};
      if constexpr (std::is_same_v<Result, Done>) return Result(error);
      else if constexpr (std::is_same_v<Result, bool>) return false;
      else return Result{{}, error};
    }
    bus_ = opened;
  }
  Calls calls(bus_);
  return job(calls);
}

bool NetworkManagerBus::running() {
  return with_bus([this](Calls&) {
    CallError e;
    Reply reply;
    int owned = 0;
    if (sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "NameHasOwner", &e.error, &reply.message, "s", service) < 0)
      return false;
    return sd_bus_message_read(reply.message, "b", &owned) >= 0 && owned != 0;
  });
}

Answer<std::vector<network::WifiDevice>> NetworkManagerBus::wifi_devices() {
  return with_bus([](Calls& calls) -> Answer<std::vector<network::WifiDevice>> {
    const auto devices = calls.paths(manager_path, manager_iface, "GetDevices");
    if (!devices.ok()) return {{}, devices.error};
    std::vector<network::WifiDevice> wifi;
    for (const ObjectPath& path : devices.value) {
      const auto type = calls.number(path, device_iface, "DeviceType");
      if (!type.ok() || type.value != wifi_device_type) continue;
      const auto name = calls.text(path, device_iface, "Interface", "s");
      const auto state = calls.number(path, device_iface, "State");
      const auto capabilities = calls.number(path, wireless_iface, "WirelessCapabilities");
      // A device that went away meanwhile is left out.
      if (!name.ok() || !state.ok() || !capabilities.ok()) continue;
      wifi.push_back({path, name.value, state.value, capabilities.value});
    }
    return {wifi, {}};
  });
}

Answer<network::DeviceState> NetworkManagerBus::device_state(const ObjectPath& device) {
  return with_bus([this, &device](Calls&) -> Answer<network::DeviceState> {
    CallError e;
    Reply reply;
    int r = sd_bus_get_property(bus_, service, device.c_str(), device_iface, "StateReason", &e.error, &reply.message,
                                "(uu)");
    if (r < 0) return {{}, failure(r, e)};
    network::DeviceState state;
    if (sd_bus_message_read(reply.message, "(uu)", &state.state, &state.reason) < 0) return {{}, unreadable()};
    return {state, {}};
  });
}

Answer<std::optional<network::ActiveConnection>> NetworkManagerBus::active_connection(const ObjectPath& device) {
  return with_bus([&device](Calls& calls) -> Answer<std::optional<network::ActiveConnection>> {
    const auto active = calls.text(device, device_iface, "ActiveConnection", "o");
    if (!active.ok()) return {{}, active.error};
    if (active.value == no_object) return {std::nullopt, {}};
    const auto connection = calls.text(active.value, active_iface, "Connection", "o");
    if (!connection.ok()) return {{}, connection.error};
    const auto id = calls.text(active.value, active_iface, "Id", "s");
    if (!id.ok()) return {{}, id.error};
    const auto uuid = calls.text(active.value, active_iface, "Uuid", "s");
    if (!uuid.ok()) return {{}, uuid.error};
    return {network::ActiveConnection{active.value, connection.value, id.value, uuid.value}, {}};
  });
}

Done NetworkManagerBus::request_scan(const ObjectPath& device) {
  return with_bus([this, &device](Calls&) -> Done {
    CallError e;
    const int r = sd_bus_call_method(bus_, service, device.c_str(), wireless_iface, "RequestScan", &e.error, nullptr,
                                     "a{sv}", 0);
    if (r < 0) return failure(r, e);
    return std::nullopt;
  });
}

Answer<std::vector<network::AccessPoint>> NetworkManagerBus::access_points(const ObjectPath& device) {
  return with_bus([&device](Calls& calls) -> Answer<std::vector<network::AccessPoint>> {
    const auto listed = calls.paths(device.c_str(), wireless_iface, "GetAllAccessPoints");
    if (!listed.ok()) return {{}, listed.error};
    std::vector<network::AccessPoint> found;
    for (const ObjectPath& path : listed.value) {
      // One that went away meanwhile is left out.
      if (auto ap = calls.access_point(path); ap.ok()) found.push_back(ap.value);
    }
    return {found, {}};
  });
}

Answer<ObjectPath> NetworkManagerBus::add_connection(const network::ConnectionSettings& settings) {
  return with_bus([&settings](Calls& calls) {
    return calls.call_for_path(settings_path, settings_iface, "AddConnectionUnsaved", append_connection_settings,
                               &settings);
  });
}

Answer<ObjectPath> NetworkManagerBus::activate(const ObjectPath& connection, const ObjectPath& device) {
  return with_bus([&connection, &device](Calls& calls) {
    const Activation arguments{&connection, &device};
    return calls.call_for_path(manager_path, manager_iface, "ActivateConnection", append_activation, &arguments);
  });
}

Answer<network::Ipv4> NetworkManagerBus::ipv4(const ObjectPath& active) {
  return with_bus([&active](Calls& calls) -> Answer<network::Ipv4> {
    const auto config = calls.text(active, active_iface, "Ip4Config", "o");
    if (!config.ok()) return {{}, config.error};
    if (config.value == no_object) return {{}, {}};
    const auto addresses = calls.addresses(config.value);
    if (!addresses.ok()) return {{}, addresses.error};
    const auto gateway = calls.text(config.value, ip4_iface, "Gateway", "s");
    return {network::Ipv4{addresses.value, gateway.ok() ? address_value(gateway.value.c_str()) : std::nullopt}, {}};
  });
}

Done NetworkManagerBus::deactivate(const ObjectPath& active) {
  return with_bus([&active](Calls& calls) {
    return calls.call(manager_path, manager_iface, "DeactivateConnection", "o", active.c_str());
  });
}

Done NetworkManagerBus::delete_connection(const ObjectPath& connection) {
  return with_bus(
      [&connection](Calls& calls) { return calls.call(connection.c_str(), connection_iface, "Delete", "", nullptr); });
}

}  // namespace quillimar::linux_desktop::os
