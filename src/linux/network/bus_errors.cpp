#include "linux/network/bus_errors.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "core/i18n/i18n.h"
#include "core/text/utf8.h"

namespace quillimar::linux_desktop::network {

namespace {

bool ends_with(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// NetworkManager's messages are sentences; the engine's sentence supplies its own full stop.
std::string short_reason(const BusError& error) {
  std::string_view message = text::trim_white_space(error.message);
  while (!message.empty() && message.back() == '.') message.remove_suffix(1);
  return std::string(message.empty() ? std::string_view(error.name) : message);
}

std::string sentence(std::string_view key) { return "!" + std::string(i18n::text_for(key)); }

}  // namespace

bool says_service_missing(const BusError& error) {
  static constexpr std::array<std::string_view, 4> missing = {
      "org.freedesktop.DBus.Error.ServiceUnknown", "org.freedesktop.DBus.Error.NameHasNoOwner",
      "org.freedesktop.DBus.Error.NoServer", "org.freedesktop.DBus.Error.Disconnected"};
  return std::find(missing.begin(), missing.end(), error.name) != missing.end();
}

bool says_not_allowed(const BusError& error) {
  // NetworkManager names it per interface (…NetworkManager.PermissionDenied,
  // …Settings.PermissionDenied); the bus itself uses AccessDenied.
  return ends_with(error.name, ".PermissionDenied") || error.name == "org.freedesktop.DBus.Error.AccessDenied" ||
         error.name == "org.freedesktop.DBus.Error.InteractiveAuthorizationRequired";
}

std::string no_networkmanager_text() { return sentence("lin_no_networkmanager"); }

std::string error_text(const BusError& error) {
  if (says_service_missing(error)) return no_networkmanager_text();
  if (says_not_allowed(error)) return sentence("lin_not_allowed");
  return i18n::filled_text_for("lin_networkmanager_said", {{"e", short_reason(error)}});
}

}  // namespace quillimar::linux_desktop::network
