#pragma once
// What the scripted phone does in the tests of the real programs (Quillimar.exe under Wine,
// quillimar-desktop on Linux): its network, its side of each link the program opens, and the
// batches it sends. Each test brings how it starts the program and reads its log.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/link/message.h"
#include "core/os/socket.h"
#include "support/cutting_relay.h"
#include "support/scripted_peer.h"

namespace quillimar::testing::phone {

// The phone's network, with every character a Wi-Fi profile must escape.
inline constexpr std::string_view network_name = "DIRECT-q7-Caf\xC3\xA9 Pixel";
inline constexpr std::string_view passphrase = "s&cret<\"code'>";
inline constexpr std::string_view name = "Pixel";

struct SentFile {
  std::string folder;  // as the phone names it, "/" between parts
  std::string name;
  std::string content;
  std::filesystem::path local_path() const;  // where it lands under the download folder
};

// The batch: names in several scripts, a folder with a folder in it, an empty folder and a text.
const std::vector<SentFile>& batch_files();
inline constexpr std::string_view empty_folder = "Trip/Empty \xE2\x98\x85";
inline constexpr std::string_view sent_text = "See you at the caf\xC3\xA9 \xE2\x98\x95\nTable 4";

// The phone's side of a link the program opened, its pairing check passed; one that comes back
// proves the session key of the earlier link. Nothing, and why in `failed`, when the check fails.
std::unique_ptr<ScriptedPeer> checked_link(os::Socket accepted, const std::string& code_secret,
                                           const std::filesystem::path& folder, std::uint32_t link_number,
                                           const ScriptedPeer* earlier, std::string& failed);

// HELLO both ways, as after a first check; false when the program's never came.
bool greet(ScriptedPeer& phone);

// Sends the batch (files written to `sources` first) and gives the program's DONE, or nothing.
// `after_file` runs after each file is sent, with its index.
std::optional<link::Message> send_batch(ScriptedPeer& phone, const std::filesystem::path& sources,
                                        const std::function<void(std::size_t)>& after_file = {});

// What a test of a cut link needs from its program.
struct Program {
  // The phone takes the program's next link (see checked_link); nothing when it never came.
  std::function<std::unique_ptr<ScriptedPeer>(std::uint32_t link_number, const ScriptedPeer* earlier)> next_link;
  // How many of the program's log lines since the test began hold this text.
  std::function<std::size_t(const std::string& text)> log_count;
};

// The program's first link, greeted, then a batch of two files whose link the relay cuts in the
// middle of the second: the program comes back on a new link, proves the session's key, and the
// batch carries on from that file. Checks each file arrived whole; gives the phone's last link,
// for the goodbye, or nothing after a failure.
std::unique_ptr<ScriptedPeer> batch_carries_on_after_a_cut(const Program& program, CuttingRelay& relay,
                                                           const std::filesystem::path& sources,
                                                           const std::filesystem::path& downloads);

}  // namespace quillimar::testing::phone
