// The cutting relay for scripts: relays every connection to a loopback port and cuts the
// live ones once, after a number of bytes, as a Wi-Fi drop would.
// Usage: cutting_relay TARGET_PORT CUT_AFTER_BYTES
// Prints the port it listens on, then relays until its standard input closes.
#include <cstdint>
#include <iostream>
#include <string>

#include "support/cutting_relay.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: cutting_relay TARGET_PORT CUT_AFTER_BYTES\n";
    return 2;
  }
  try {
    const auto target = static_cast<std::uint16_t>(std::stoul(argv[1]));
    const std::uint64_t cut_after = std::stoull(argv[2]);
    quillimar::testing::CuttingRelay relay(target);
    relay.cut_after(cut_after);
    std::cout << relay.port() << std::endl;
    for (std::string line; std::getline(std::cin, line);) {
    }
    std::cerr << "cutting_relay: " << relay.connections() << " connections, " << relay.bytes_relayed()
              << " bytes\n";
  } catch (const std::exception& e) {
    std::cerr << "cutting_relay: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
