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
#include "support/scripted_peer.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace quillimar;
using namespace quillimar::testing;
using link::Keyword;
using linux_desktop::os::NetworkManagerBus;
using linux_desktop::os::testing::private_bus_address;
using linux_desktop::os::testing::StandIn;

// quillimar-desktop, from the command line.
fs::path desktop_program;

// The phone's network as the stand-in lists it.
constexpr std::string_view phone_ssid = "DIRECT-q7-Caf\xC3\xA9 Pixel";
constexpr std::string_view phone_passphrase = "s&cret<\"code'>";
// The addresses the stand-in gives a joined network, on the loopback of the test's network
// namespace (run_with_phone_network.sh).
constexpr std::string_view pc_address = "192.168.49.23";
constexpr std::string_view phone_address = "192.168.49.1";
constexpr const char* wifi_device = "/org/freedesktop/NetworkManager/Devices/wlan0";
constexpr const char* home_connection = "/org/freedesktop/NetworkManager/Settings/home";

struct SentFile {
  std::string folder;  // as the phone names it, "/" between parts
  std::string name;
  std::string content;
};

// What the phone sends: names in several scripts, a folder with a folder in it, an empty
// folder and a text.
const std::vector<SentFile> batch_files = {
    {"", "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln.txt", "Hallo!\n"},
    {"", "\xE5\x86\x99\xE7\x9C\x9F.jpg", pseudo_random_content(1'500'000, 7)},
    {"Trip", "\xD8\xB1\xD8\xAD\xD9\x84\xD8\xA9.bin", pseudo_random_content(300'000, 8)},
    {"Trip/Night", "\xCE\xBD\xCF\x8D\xCF\x87\xCF\x84\xCE\xB1.png", pseudo_random_content(70'000, 9)},
};
constexpr std::string_view empty_folder = "Trip/Empty \xE2\x98\x85";
constexpr std::string_view sent_text = "See you at the caf\xC3\xA9 \xE2\x98\x95\nTable 4";

// The phone's network name as the stand-in logs a connection's SSID: its bytes.
std::string ssid_as_logged() {
  std::string bytes;
  for (const char c : phone_ssid) bytes += (bytes.empty() ? "" : ", ") + std::to_string(static_cast<unsigned char>(c));
  return "\"ssid\": [" + bytes + "]";
}

fs::path local_path(const std::string& folder, const std::string& name) {
  return text::path_from_utf8(folder.empty() ? name : folder + "/" + name);
}

class DesktopMeetsPhone : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(listener.valid());
    code.network_name = phone_ssid;
    code.passphrase = phone_passphrase;
    code.code_secret = crypto::hex(crypto::random_bytes(16));
    code.name = "Pixel";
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
    auto phone = std::make_unique<ScriptedPeer>(
        std::move(accepted), ScriptedPeer::Options{link::Role::showing, code.code_secret, "Pixel",
                                                   folder.path() / ("phone-" + std::to_string(link_number)),
                                                   link_number});
    if (earlier) phone->carry_session_from(*earlier);
    phone->begin();
    const link::CheckResult check = phone->run_check(20s);
    if (check.kind != link::CheckResult::Kind::passed) {
      ADD_FAILURE() << "the pairing check: " << check.reason;
      return nullptr;
    }
    return phone;
  }

  // HELLO both ways, as after a first check.
  void greet(ScriptedPeer& phone) {
    const auto hello = phone.wait_for_message(Keyword::HELLO, 20s);
    ASSERT_TRUE(hello) << "no HELLO";
    EXPECT_EQ(hello->field(0), "1.0");
    EXPECT_EQ(hello->field(1), "12");
    EXPECT_EQ(hello->field(3), "PAIR");
    phone.link().send_message(
        link::make_message(Keyword::HELLO, {"1.0", "12", "Scripted phone", "PAIR", "100000000000"}));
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
  greet(phone);
  // The phone's network was given to NetworkManager for this session only, and the device is on it.
  const std::string added = call_to("AddConnectionUnsaved");
  for (const std::string& part : {"\"id\": \"Quillimar " + std::string(phone_ssid) + "\"", ssid_as_logged(),
                                  "\"psk\": \"" + std::string(phone_passphrase) + "\"",
                                  std::string("\"autoconnect\": False")})
    EXPECT_NE(added.find(part), std::string::npos) << part << "\nin: " << added;
  const auto on = bus->active_connection(wifi_device);
  ASSERT_TRUE(on.ok() && on.value) << "the Wi-Fi device is on no network";
  EXPECT_EQ(on.value->id, "Quillimar " + std::string(phone_ssid));
  EXPECT_NE(nm.calls().find("ActivateConnection \"" + on.value->connection + "\""), std::string::npos);
  EXPECT_EQ(nm.connections().size(), 2u);

  // The phone's batch: its files, an empty folder and a text.
  std::uint64_t total = 0, largest = 0;
  for (const SentFile& f : batch_files) {
    total += f.content.size();
    largest = std::max<std::uint64_t>(largest, f.content.size());
  }
  const std::string batch = "b47c4e01";
  const auto go = phone.offer(batch, std::to_string(batch_files.size()), std::to_string(total),
                              std::to_string(largest), "1", 20s);
  ASSERT_TRUE(go) << "no answer to BATCH";
  ASSERT_EQ(go->keyword, Keyword::GO) << go->field(1);
  phone.link().send_message(link::make_message(Keyword::DIR, {batch, std::string(empty_folder)}));
  phone.link().send_message(link::make_message(Keyword::TEXT, {batch, "0", "0", "1"}, sent_text));
  for (std::size_t i = 0; i < batch_files.size(); ++i) {
    const SentFile& f = batch_files[i];
    const fs::path source = folder.path() / "phone-files" / std::to_string(i);
    write_file(source, f.content);
    phone.send_file_announced_as(static_cast<link::FileId>(20 + i), i, source, f.content.size(), f.folder, f.name);
  }
  // The batch ends only once its text is in too.
  const auto done = phone.batch_end(batch, 60s);
  ASSERT_TRUE(done) << "no DONE";
  EXPECT_EQ(done->field(1), std::to_string(batch_files.size()));
  EXPECT_EQ(done->field(3), "success");
  for (std::size_t i = 0; i < batch_files.size(); ++i) {
    const SentFile& f = batch_files[i];
    SCOPED_TRACE(f.folder + "/" + f.name);
    EXPECT_EQ(digest_of(downloads / local_path(f.folder, f.name)),
              digest_of(folder.path() / "phone-files" / std::to_string(i)));
  }
  EXPECT_TRUE(fs::is_directory(downloads / text::path_from_utf8(empty_folder)));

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
  auto first = phone_accepts(901);
  ASSERT_TRUE(first);
  greet(*first);

  const std::vector<SentFile> files = {
      {"", "\xD0\x9F\xD0\xB5\xD1\x80\xD0\xB2\xD1\x8B\xD0\xB9.bin", pseudo_random_content(3'000'000, 20)},
      {"", "\xD0\x9F\xD0\xBE\xD0\xB5\xD0\xB7\xD0\xB4\xD0\xBA\xD0\xB0.mp4", pseudo_random_content(40'000'000, 21)}};
  std::vector<fs::path> sources;
  for (std::size_t i = 0; i < files.size(); ++i) {
    sources.push_back(folder.path() / "phone-files" / std::to_string(i));
    write_file(sources.back(), files[i].content);
  }
  const std::string batch = "c0ffee01";
  const auto go = first->offer(batch, "2", "43000000", "40000000", "0", 20s);
  ASSERT_TRUE(go) << "no answer to BATCH";
  ASSERT_EQ(go->keyword, Keyword::GO);
  first->send_file_announced_as(31, 0, sources[0], files[0].content.size(), "", files[0].name);
  ASSERT_TRUE(wait_until([&] { return home.log_count("FILE 1 saved") == 1; }));
  relay.cut_after(15'000'000);
  first->send_file_announced_as(32, 1, sources[1], files[1].content.size(), "", files[1].name);

  const auto second = phone_accepts(902, first.get());
  ASSERT_TRUE(second);
  // The phone asks at once, as a phone does: the program waits 30 s for a resume.
  const auto answer = second->ask_to_resume(batch);
  ASSERT_TRUE(answer) << "no answer to RESUME";
  ASSERT_EQ(answer->keyword, Keyword::RESUMEOK) << answer->field(1);
  // The second file again, from its first byte: this computer keeps no partly received copy.
  EXPECT_EQ(answer->field(1), "1");
  EXPECT_EQ(answer->field(2), "0");
  second->send_file_announced_as(33, 1, sources[1], files[1].content.size(), "", files[1].name);
  const auto done = second->batch_end(batch, 60s);
  ASSERT_TRUE(done) << "no DONE";
  EXPECT_EQ(done->field(1), "2");
  EXPECT_EQ(done->field(3), "success");
  for (std::size_t i = 0; i < files.size(); ++i)
    EXPECT_EQ(digest_of(downloads / text::path_from_utf8(files[i].name)), digest_of(sources[i])) << files[i].name;
  EXPECT_EQ(relay.connections(), 2);
  EXPECT_EQ(home.log_count("RECONNECTED after"), 1u);
  part_at_session_end(*second);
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
