// The shipped quillimar-desktop meets a phone: started with the phone's code link, it joins the
// phone's network through NetworkManager (the stand-in on the test's private bus), connects to
// the scripted phone at the gateway address NetworkManager gives, passes the pairing check,
// takes a batch into its download folder, hands a second start's file to the phone, carries a
// batch on after the link is cut mid-file, and says goodbye when the session ends, leaving the
// Wi-Fi device back on its home network.
#include <gtest/gtest.h>

#include <csignal>
#include <iostream>

#include "core/crypto/crypto.h"
#include "core/link/message.h"
#include "core/qr/code_link.h"
#include "core/text/utf16.h"
#include "desktop_program.h"
#include "linux/os/networkmanager_bus.h"
#include "stand_in.h"
#include "support/cutting_relay.h"
#include "support/files.h"
#include "support/phone_script.h"
#include "support/scripted_peer.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace quillimar;
using namespace quillimar::testing;
namespace script = quillimar::testing::phone;
using link::Keyword;
using linux_desktop::os::NetworkManagerBus;
using linux_desktop::os::testing::private_bus_address;
using linux_desktop::os::testing::StandIn;

// quillimar-desktop, from the command line.
fs::path desktop_program;

constexpr std::string_view phone_ssid = script::network_name;
// The addresses the stand-in gives a joined network, on the loopback of the test's network
// namespace (run_with_phone_network.sh).
constexpr std::string_view pc_address = "192.168.49.23";
constexpr std::string_view phone_address = "192.168.49.1";
constexpr const char* wifi_device = "/org/freedesktop/NetworkManager/Devices/wlan0";
constexpr const char* home_connection = "/org/freedesktop/NetworkManager/Settings/home";

// The phone's network name as the stand-in logs a connection's SSID: its bytes.
std::string ssid_as_logged() {
  std::string bytes;
  for (const char c : phone_ssid) bytes += (bytes.empty() ? "" : ", ") + std::to_string(static_cast<unsigned char>(c));
  return "\"ssid\": [" + bytes + "]";
}

class DesktopMeetsPhone : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(listener.valid());
    code.network_name = phone_ssid;
    code.passphrase = script::passphrase;
    code.code_secret = crypto::hex(crypto::random_bytes(16));
    code.name = std::string(script::name);
  }

  // What the program, its output and the stand-in said, for a test that failed.
  void TearDown() override {
    if (!HasFailure()) return;
    std::cout << "--- the program's log\n" << home.log_text() << "--- its output\n"
              << (fs::exists(output) ? read_file(output) : "") << "--- the stand-in's calls\n"
              << nm.calls() << std::flush;
  }

  // quillimar-desktop with the phone's code link in its own form, its port the one to dial.
  void start_program(std::uint16_t port) {
    code.port = port;
    const std::string web_link = qr::build_code_link(code);
    start({"quillimar://qr?" + web_link.substr(web_link.find('#') + 1)}, program);
  }

  void start(const std::vector<std::string>& arguments, std::optional<RunningProgram>& into) {
    into.emplace(desktop_program, arguments, home.environment(private_bus_address()), output);
  }

  // The program's connection, or nothing once it has reported a problem, ended or the limit passed.
  os::Socket accept_program() {
    os::Socket accepted;
    wait_until(
        [&] {
          if (listener.wait_readable(200ms)) {
            os::SocketResult got = listener.accept();
            if (got.ok()) accepted = std::move(got.socket);
            return true;
          }
          return home.log_count("QR PROBLEM: ") > 0 || program->ended_within(0ms);
        },
        60s);
    return accepted;
  }

  // The phone takes the program's next connection and checks it; one that comes back proves
  // the session key of the earlier link.
  std::unique_ptr<ScriptedPeer> phone_accepts(std::uint32_t link_number, const ScriptedPeer* earlier = nullptr) {
    os::Socket accepted = accept_program();
    if (!accepted.valid()) {
      const std::optional<std::string> ended = program->ended_within(0ms);
      ADD_FAILURE() << "the program never connected to the phone" << (ended ? " (it ended: " + *ended + ")" : "");
      return nullptr;
    }
    std::string failed;
    auto phone = script::checked_link(std::move(accepted), code.code_secret, folder.path(), link_number, earlier, failed);
    if (!phone) ADD_FAILURE() << failed;
    return phone;
  }

  // The stand-in's log line of the first call to this method.
  std::string call_to(const std::string& method) {
    const std::string calls = nm.calls();
    const auto at = calls.find(" " + method + " ");
    if (at == std::string::npos) return {};
    return calls.substr(at + 1, calls.find('\n', at) - at - 1);
  }

  // The connection the Wi-Fi device is on, by name.
  std::string device_is_on() {
    const auto on = bus->active_connection(wifi_device);
    return on.ok() && on.value ? on.value->id : std::string();
  }

  // The session ends (SIGTERM, as at logout): the program says goodbye, the phone answers, and
  // the program ends within its 8 s, its network given back.
  void part_at_session_end(ScriptedPeer& phone) {
    program->signal(SIGTERM);
    ASSERT_TRUE(phone.wait_for_message(Keyword::BYE, 10s)) << "no BYE";
    phone.link().send_message(link::make_message(Keyword::BYEOK, {}));
    EXPECT_EQ(program->ended_within(8s), "exit 0");
    EXPECT_EQ(nm.connections(), std::vector<std::string>{home_connection});
    EXPECT_EQ(device_is_on(), "Home");
  }

  TempDir folder;
  const fs::path downloads = folder.path() / "Received";
  const fs::path output = folder.path() / "program output.txt";
  DesktopHome home{folder.path() / "home", downloads};
  StandIn nm{folder.path() / "calls.log", "{\"phone_network\": \"" + std::string(phone_ssid) + "\"}"};
  std::shared_ptr<NetworkManagerBus> bus = NetworkManagerBus::at_address(private_bus_address());
  os::Socket listener = os::Socket::listen_ipv4(0).socket;
  qr::CodeInfo code;
  std::optional<RunningProgram> program;
};

TEST_F(DesktopMeetsPhone, JoinsThePhonesNetworkTakesItsBatchHandsOverAFileAndSaysGoodbye) {
  start_program(listener.local_port());
  // The program joins through the stand-in and dials the phone at its gateway address.
  const auto joined = phone_accepts(900);
  ASSERT_TRUE(joined);
  ScriptedPeer& phone = *joined;
  ASSERT_TRUE(script::greet(phone)) << "no HELLO";
  // The phone's network was given to NetworkManager for this session only, and the device is on it.
  const std::string added = call_to("AddConnectionUnsaved");
  for (const std::string& part : {"\"id\": \"Quillimar " + std::string(phone_ssid) + "\"", ssid_as_logged(),
                                  "\"psk\": \"" + std::string(script::passphrase) + "\"",
                                  std::string("\"autoconnect\": False")})
    EXPECT_NE(added.find(part), std::string::npos) << part << "\nin: " << added;
  const auto on = bus->active_connection(wifi_device);
  ASSERT_TRUE(on.ok() && on.value) << "the Wi-Fi device is on no network";
  EXPECT_EQ(on.value->id, "Quillimar " + std::string(phone_ssid));
  EXPECT_NE(nm.calls().find("ActivateConnection \"" + on.value->connection + "\""), std::string::npos);
  EXPECT_EQ(nm.connections().size(), 2u);

  // The phone's batch: its files, an empty folder and a text.
  const fs::path sources = folder.path() / "phone-files";
  const auto done = script::send_batch(phone, sources);
  ASSERT_TRUE(done) << "no DONE";
  const auto& files = script::batch_files();
  EXPECT_EQ(done->field(1), std::to_string(files.size()));
  EXPECT_EQ(done->field(3), "success");
  for (std::size_t i = 0; i < files.size(); ++i)
    EXPECT_EQ(digest_of(downloads / files[i].local_path()), digest_of(sources / std::to_string(i)))
        << files[i].folder << "/" << files[i].name;
  EXPECT_TRUE(fs::is_directory(downloads / text::path_from_utf8(script::empty_folder)));

  // A second start with a path hands it to the running copy, which offers it to the phone.
  const std::string handed_name = "\xC3\x9C" "bergabe \xE6\x89\x8B\xE6\xB8\xA1\xE3\x81\x97.bin";
  const fs::path handed = folder.path() / "to send" / text::path_from_utf8(handed_name);
  write_file(handed, pseudo_random_content(2'000'000, 11));
  std::optional<RunningProgram> second;
  start({handed.string()}, second);
  EXPECT_EQ(second->ended_within(20s), "exit 0");
  const auto offered = phone.wait_for_message(Keyword::BATCH, 20s);
  ASSERT_TRUE(offered) << "the handed-over file was not offered";
  EXPECT_EQ(offered->field(2), "1");
  phone.link().send_message(link::make_message(Keyword::GO, {offered->field(0)}));
  const auto announced = phone.wait_for_message(Keyword::FILE, 20s);
  ASSERT_TRUE(announced) << "no FILE";
  EXPECT_EQ(announced->field(5), handed_name);
  const auto got = phone.wait_for<link::FileIn>([](const link::FileIn& f) { return f.kind == link::FileKind::Done; }, 30s);
  ASSERT_TRUE(got) << "the phone did not receive the file";
  EXPECT_EQ(digest_of(got->path), digest_of(handed));
  phone.link().send_message(link::make_message(Keyword::DONE, {offered->field(0), "1", "0", "success", "100000000000"}));
  EXPECT_TRUE(wait_until([&] { return home.log_count("\"Pixel\" finished batch") == 1; }, 20s));

  part_at_session_end(phone);

  const std::string log = home.log_text();
  for (const std::string& line : {"Joining \"" + std::string(phone_ssid) + "\" with wlp2s0 (was on \"wifi-",
                                 "this PC is " + std::string(pc_address) + ", the phone is " + std::string(phone_address),
                                 "QR: joined the network; Pixel is at " + std::string(phone_address),
                                 std::string("Batch finished: 4 saved, 0"),
                                 std::string("Quitting: TERM (the session is ending)"),
                                 std::string("Left the phone's network; reconnecting to \"wifi-")})
    EXPECT_NE(log.find(line), std::string::npos) << line;
}

// The link drops in the middle of the phone's second file: the program comes back on a new
// link, proves the session's key, and the batch carries on from that file.
TEST_F(DesktopMeetsPhone, ALinkCutMidFileComesBackAndTheBatchCarriesOn) {
  CuttingRelay relay(listener.local_port());
  start_program(relay.port());
  const script::Program program_under_test{
      [this](std::uint32_t link, const ScriptedPeer* earlier) { return phone_accepts(link, earlier); },
      [this](const std::string& text) { return home.log_count(text); }};
  const auto last = script::batch_carries_on_after_a_cut(program_under_test, relay, folder.path() / "phone-files",
                                                        downloads);
  ASSERT_TRUE(last);
  part_at_session_end(*last);
}

}  // namespace

// quillimar-desktop's path, then gtest's options.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc < 2) {
    std::cerr << "usage: test_linux_desktop_meets_phone QUILLIMAR_DESKTOP [gtest options]\n";
    return 2;
  }
  desktop_program = argv[1];
  return RUN_ALL_TESTS();
}
