#include "phone_network.h"

#include <fstream>

#include "core/text/utf16.h"

namespace quillimar::standin {

namespace {

constexpr std::uint32_t error_not_found = 1168;
constexpr std::uint32_t reason_bad_profile = 0x80000;  // a stand-in's own reason code

std::string element(const std::string& xml, const std::string& name) {
  const std::string open = "<" + name + ">", close = "</" + name + ">";
  const auto start = xml.find(open);
  if (start == std::string::npos) return {};
  const auto end = xml.find(close, start + open.size());
  if (end == std::string::npos) return {};
  return xml.substr(start + open.size(), end - start - open.size());
}

// The five entities a profile's text may hold.
std::string unescaped(std::string text) {
  static const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, plain] : entities)
    for (auto at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
      text.replace(at, std::string(entity).size(), plain);
  return text;
}

std::string from_hex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

}  // namespace

Description read_description(const std::filesystem::path& file) {
  Description d;
  std::ifstream in(file, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals), value = line.substr(equals + 1);
    if (key == "ssid") d.ssid = value;
    else if (key == "passphrase") d.passphrase = value;
    else if (key == "listed") d.listed = value == "yes";
    else if (key == "refuse_code") d.refuse_code = static_cast<std::uint32_t>(std::stoul(value));
    else if (key == "adapter_address") d.adapter_address = value;
    else if (key == "home_profile") d.home_profile = value;
  }
  return d;
}

PhoneNetwork::PhoneNetwork(Description description, std::filesystem::path journal)
    : description_(std::move(description)), journal_(std::move(journal)) {
  if (!description_.home_profile.empty()) {
    const std::u16string home = text::utf16_from_utf8(description_.home_profile).value_or(u"home");
    profiles_[home] = {description_.home_profile, "", true};
    joining_ = home;
    steps_ = 2;
  }
}

bool PhoneNetwork::set_profile(const std::u16string& xml16, std::uint32_t& reason) {
  const std::string xml = text::utf8_from_utf16_lossy(xml16);
  const std::string name = unescaped(element(xml, "name"));
  if (name.empty()) {
    reason = reason_bad_profile;
    note("WlanSetProfile refused a profile without a name");
    return false;
  }
  Profile p{from_hex(element(xml, "hex")), unescaped(element(xml, "keyMaterial")), false};
  note("WlanSetProfile \"" + name + "\": " + (p.ssid == description_.ssid ? "the phone's network" : "another network") +
       ", " + (p.passphrase == description_.passphrase ? "its passphrase" : "a wrong passphrase"));
  profiles_[*text::utf16_from_utf8(name)] = std::move(p);
  return true;
}

std::uint32_t PhoneNetwork::connect(const std::u16string& profile) {
  std::uint32_t code = 0;
  const auto found = profiles_.find(profile);
  if (found == profiles_.end()) code = error_not_found;
  else if (description_.refuse_code != 0 && found->second.ssid == description_.ssid) code = description_.refuse_code;
  if (code == 0) {
    joining_ = profile;
    steps_ = 0;
  }
  note("WlanConnect \"" + text::utf8_from_utf16_lossy(profile) + "\": " + std::to_string(code));
  return code;
}

void PhoneNetwork::disconnect() {
  joining_.reset();
  note("WlanDisconnect");
}

bool PhoneNetwork::delete_profile(const std::u16string& profile) {
  const bool erased = profiles_.erase(profile) == 1;
  note("WlanDeleteProfile \"" + text::utf8_from_utf16_lossy(profile) + "\": " + (erased ? "deleted" : "not there"));
  return erased;
}

std::vector<std::u16string> PhoneNetwork::profile_names() {
  std::vector<std::u16string> names;
  for (const auto& [name, profile] : profiles_) names.push_back(name);
  return names;
}

bool PhoneNetwork::reaches(const Profile& p) const {
  return p.home || (description_.listed && p.ssid == description_.ssid && p.passphrase == description_.passphrase);
}

State PhoneNetwork::state() {
  if (!joining_) return State::disconnected;
  const int step = steps_ < 2 ? steps_++ : steps_;
  if (step == 0) return State::associating;
  if (step == 1) return State::authenticating;
  const auto found = profiles_.find(*joining_);
  if (found == profiles_.end() || !reaches(found->second)) {
    joining_.reset();
    return State::disconnected;
  }
  return State::connected;
}

std::optional<std::u16string> PhoneNetwork::connected_profile() {
  if (state() != State::connected) return std::nullopt;
  return joining_;
}

void PhoneNetwork::note(const std::string& line) {
  std::ofstream(journal_, std::ios::binary | std::ios::app) << line << '\n';
}

}  // namespace quillimar::standin
