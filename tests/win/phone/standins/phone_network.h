#pragma once
// What the stand-in Native Wifi library simulates: one adapter and the phone's network that a
// test describes in a file beside the library. Plain C++ without locks: the exports in
// wlanapi.cpp hold one Windows lock around every call (the program's own threads library is
// not this library's, so neither may lock for the other).
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillimar::standin {

struct Description {
  std::string ssid;        // UTF-8 bytes, as they go on the air
  std::string passphrase;
  bool listed = true;      // the scan finds it
  std::uint32_t refuse_code = 0;  // WlanConnect's answer for the phone's profile when not 0
  std::string adapter_address;    // the IPv4 address of the Wine adapter that stands for the Wi-Fi one
  std::string home_profile;       // the network the adapter is on before the join, if any
};

// "key=value" lines; unknown keys and lines without "=" are ignored.
Description read_description(const std::filesystem::path& file);

enum class State : std::uint32_t {  // WLAN_INTERFACE_STATE's values
  connected = 1,
  disconnected = 4,
  associating = 5,
  authenticating = 7,
};

class PhoneNetwork {
 public:
  PhoneNetwork(Description description, std::filesystem::path journal);

  const Description& description() const { return description_; }
  // Keeps a profile; false with a reason when its XML lacks a name.
  bool set_profile(const std::u16string& xml, std::uint32_t& reason);
  std::uint32_t connect(const std::u16string& profile);
  void disconnect();
  bool delete_profile(const std::u16string& profile);
  std::vector<std::u16string> profile_names();
  // The first two queries after a connect move it one step on each, as a real adapter would
  // between polls; then it is connected, or disconnected when the profile can't reach its network.
  State state();
  std::optional<std::u16string> connected_profile();
  void note(const std::string& line);

 private:
  struct Profile {
    std::string ssid;
    std::string passphrase;
    bool home = false;  // the network the adapter came from: always reachable
  };
  bool reaches(const Profile& p) const;

  Description description_;
  std::filesystem::path journal_;
  std::map<std::u16string, Profile> profiles_;
  std::optional<std::u16string> joining_;  // profile being connected, or connected to
  int steps_ = 0;                          // steps taken since the connect
};

}  // namespace quillimar::standin
