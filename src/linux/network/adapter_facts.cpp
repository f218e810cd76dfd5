#include "linux/network/adapter_facts.h"

#include "linux/network/wifi_device.h"

namespace quillimar::linux_desktop::network {

namespace {

std::string device_text(const WifiDevice& device) {
  return "\"" + device.interface_name + "\", " + bands_text(device.capabilities) +
         (device.capabilities & capability::access_point ? ", can host a network" : ", can't host a network");
}

}  // namespace

std::string bands_text(std::uint32_t capabilities) {
  if (!(capabilities & capability::bands_known)) return "bands unknown";
  if (!(capabilities & capability::band_5ghz)) return "2.4 GHz only";
  if (!(capabilities & capability::band_2ghz)) return "5 GHz only";
  return "2.4 and 5 GHz";
}

std::string adapter_line(NetworkManager& nm) {
  if (!nm.running()) return "Wi-Fi adapter: NetworkManager isn't running";
  const auto listed = nm.wifi_devices();
  if (!listed.ok() || listed.value.empty()) return "Wi-Fi adapter: none";
  std::string line = "Wi-Fi adapter: ";
  for (std::size_t i = 0; i < listed.value.size(); ++i) line += (i ? "; " : "") + device_text(listed.value[i]);
  return line;
}

std::optional<std::string> check_fast(NetworkManager& nm, std::uint32_t frequency_mhz, const NetworkLog& log) {
  const auto answer = [&](std::string line, std::optional<std::string> refusal) {
    log.write(std::move(line));
    return refusal;
  };
  if (!nm.running()) return answer("FAST: NetworkManager isn't running", "not-supported");
  const ChosenDevice chosen = choose_wifi_device(nm);
  if (!chosen.device) return answer("FAST: no Wi-Fi adapter", "not-supported");
  const WifiDevice& device = *chosen.device;
  if (auto busy = check_device_free(nm, device, log)) return answer("FAST: " + *busy + "; it stays there", "wifi-in-use");
  if (known_without_five_ghz(device.capabilities) && (frequency_mhz == 0 || frequency_mhz > five_ghz_above_mhz))
    return answer("FAST: " + device.interface_name + " can't use 5 GHz", "no-5ghz");
  return answer("FAST: " + device.interface_name + " is on no other network" +
                    (known_with_five_ghz(device.capabilities) ? " and can use 5 GHz" : ""),
                std::nullopt);
}

}  // namespace quillimar::linux_desktop::network
