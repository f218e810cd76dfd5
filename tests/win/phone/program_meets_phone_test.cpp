// The shipped Quillimar.exe meets a phone: started with the phone's code link, it joins the
// phone's network (the stand-in Native Wifi library of this test's Wine prefix), connects to
// the scripted phone, passes the pairing check, takes a batch into its download folder and
// says goodbye when it quits. Showing its own code, it makes a Wi-Fi Direct network (the
// stand-in runtime classes of the prefix) that the phone joins and connects over.
#include <fstream>
#include <functional>

#include "core/crypto/crypto.h"
#include "core/i18n/i18n.h"
#include "core/link/message.h"
#include "core/qr/code_link.h"
#include "core/text/utf16.h"
#include "phone/pictures.h"
#include "phone/shown_code.h"
#include "program/program_driver.h"
#include "support/cutting_relay.h"
#include "support/files.h"
#include "support/phone_script.h"
#include "support/scripted_peer.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace quillimar;
using namespace quillimar::testing;
using link::Keyword;
namespace script = quillimar::testing::phone;

constexpr std::string_view phone_ssid = script::network_name;
constexpr std::string_view phone_passphrase = script::passphrase;
// This PC's address on the phone's network and the phone's own, on the loopback of the test's
// network namespace (run_with_phone_network.sh).
constexpr std::string_view pc_address = "10.1.2.3";
constexpr std::string_view phone_address = "10.1.2.1";

fs::path windows_folder(const wchar_t* variable) {
  wchar_t folder[MAX_PATH] = {};
  GetEnvironmentVariableW(variable, folder, MAX_PATH);
  return folder;
}

// The stand-in reads its network beside itself and keeps a journal there.
fs::path system_folder() {
  wchar_t folder[MAX_PATH] = {};
  GetSystemDirectoryW(folder, MAX_PATH);
  return folder;
}
const fs::path network_file = system_folder() / L"wlanapi-phone-network.txt";
const fs::path journal_file = system_folder() / L"wlanapi-journal.txt";
const fs::path hosting_journal_file = system_folder() / L"wifi-direct-journal.txt";

void describe_the_network() {
  std::ofstream(network_file, std::ios::binary | std::ios::trunc)
      << "ssid=" << phone_ssid << "\npassphrase=" << phone_passphrase << "\nadapter_address=" << pc_address << "\nhome_profile=Home\n";
  fs::remove(journal_file);
  fs::remove(hosting_journal_file);
}

// The program's language, from the test's command line.
std::string language = "en";

std::wstring wide(std::string_view utf8) {
  const std::u16string units = *text::utf16_from_utf8(utf8);
  return {units.begin(), units.end()};
}

// The program's own settings file: a fresh download folder and nothing that opens windows of
// its own or reaches the internet.
void write_settings(const fs::path& downloads) {
  const fs::path folder = windows_folder(L"LOCALAPPDATA") / L"Quillimar";
  fs::create_directories(folder);
  const std::string path = *text::path_to_utf8(downloads);
  std::string escaped;
  for (char c : path) {
    if (c == '\\') escaped += '\\';
    escaped += c;
  }
  std::ofstream(folder / L"settings.json", std::ios::binary | std::ios::trunc)
      << "{\n  \"name\": \"Test PC\",\n  \"download_dir\": \"" << escaped
      << "\",\n  \"open_folder_on_receive\": false,\n  \"welcomed\": true,\n  \"language\": \""
      << language << "\",\n  \"auto_update\": false\n}\n";
}

// As the Messages screen's text box holds it: Windows' line ends.
const std::wstring shown_text = L"See you at the caf\u00E9 \u2615\r\nTable 4";

std::string journal() { return read_file(journal_file); }

// Why the program reached no phone, from its log and the stand-in's journal.
std::string why_no_phone(std::size_t log_from) {
  if (!fs::exists(journal_file))
    return "the stand-in Native Wifi library never ran (is it installed in this prefix, with its override?); "
           "the program's log says:\n" +
           log_text().substr(log_from);
  return "the stand-in's journal:\n" + journal() + "the program's log:\n" + log_text().substr(log_from);
}

std::string hosting_journal() { return fs::exists(hosting_journal_file) ? read_file(hosting_journal_file) : ""; }

// Why the phone found no code or no network, from the program's log and the stand-in's journal.
std::string why_no_code(std::size_t log_from) {
  if (!fs::exists(hosting_journal_file))
    return "the stand-in Wi-Fi Direct classes never ran (are they registered in this prefix?); the program's log "
           "says:\n" +
           log_text().substr(log_from);
  return "the stand-in's journal:\n" + hosting_journal() + "the program's log:\n" + log_text().substr(log_from);
}

// The program's connection, or nothing once it has reported a problem or the limit passed.
os::Socket accept_program(os::Socket& listener, std::size_t log_from) {
  const auto end = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < end) {
    if (listener.wait_readable(200ms)) {
      os::SocketResult accepted = listener.accept();
      return accepted.ok() ? std::move(accepted.socket) : os::Socket{};
    }
    if (log_count("QR PROBLEM: ", log_from) > 0) break;
  }
  return {};
}

// The text as read: without the marks a right-to-left language's texts carry for their direction.
std::wstring words_of(std::wstring text) {
  std::erase_if(text, [](wchar_t c) { return c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E); });
  return text;
}

// The first visible top-level window of this class that wanted() takes.
HWND top_level_window(const wchar_t* window_class, const std::function<bool(HWND)>& wanted) {
  struct Search {
    const wchar_t* window_class;
    const std::function<bool(HWND)>* wanted;
    HWND found = nullptr;
  } search{window_class, &wanted};
  EnumWindows(
      [](HWND window, LPARAM context) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(context);
        wchar_t name[64] = {};
        GetClassNameW(window, name, 64);
        if (std::wstring_view(name) != s.window_class || !IsWindowVisible(window) || !(*s.wanted)(window)) return TRUE;
        s.found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND program_window_titled(std::string_view title) {
  return top_level_window(L"QuillimarWindow", [&](HWND w) { return words_of(text_of(w)) == wide(title); });
}

HWND progress_window() {
  return top_level_window(L"QuillimarWindow",
                          [](HWND w) { return FindWindowExW(w, nullptr, L"msctls_progress32", nullptr) != nullptr; });
}

// The balloon the tray shows for a notification.
HWND shown_balloon() {
  return top_level_window(L"tooltips_class32", [](HWND w) { return (GetWindowLongW(w, GWL_STYLE) & TTS_BALLOON) != 0; });
}

// Ends the program when a test stops early.
struct Running {
  explicit Running(PROCESS_INFORMATION started) : process(started) {}
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;
  PROCESS_INFORMATION process{};
  ~Running() {
    if (!ended(process.hProcess)) TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  }
};

class ProgramMeetsPhone : public ::testing::Test {
 protected:
  void SetUp() override {
    write_settings(downloads);
    describe_the_network();
    ASSERT_TRUE(listener.valid());
    code.network_name = phone_ssid;
    code.passphrase = phone_passphrase;
    code.code_secret = crypto::hex(crypto::random_bytes(16));
    code.name = std::string(script::name);
  }

  // Quillimar.exe with the phone's code link, its port the one the program is to dial.
  void start_program(std::uint16_t port) {
    code.port = port;
    const std::string web_link = qr::build_code_link(code);
    const std::u16string link = *text::utf16_from_utf8("quillimar://qr?" + web_link.substr(web_link.find('#') + 1));
    program.emplace(start(L"\"" + std::wstring(link.begin(), link.end()) + L"\""));
  }

  // The phone takes the program's next connection and checks it; one that comes back proves
  // the session key of the earlier link.
  std::unique_ptr<ScriptedPeer> phone_accepts(std::uint32_t link_number, const ScriptedPeer* earlier = nullptr) {
    os::Socket accepted = accept_program(listener, log_before);
    if (!accepted.valid()) {
      ADD_FAILURE() << "the program never connected to the phone; " << why_no_phone(log_before);
      return nullptr;
    }
    std::string failed;
    auto phone = script::checked_link(std::move(accepted), code.code_secret, folder.path(), link_number, earlier,
                                      failed);
    if (!phone) ADD_FAILURE() << failed << "; " << why_no_phone(log_before);
    return phone;
  }

  // Quit from the tray menu says goodbye; the phone answers and the program ends within its 8 s.
  void quit_and_part(ScriptedPeer& phone) {
    HWND tray = FindWindowW(L"QuillimarTray", nullptr);
    ASSERT_NE(tray, nullptr);
    PostMessageW(tray, WM_APP + 2, MAKEWPARAM(600, 500), WM_CONTEXTMENU);
    HWND menu = nullptr;
    ASSERT_TRUE(wait_until([&] { return (menu = FindWindowW(L"#32768", nullptr)) != nullptr && IsWindowVisible(menu); }));
    PostMessageW(menu, WM_KEYDOWN, VK_UP, 0);
    PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
    ASSERT_TRUE(phone.wait_for_message(Keyword::BYE, 10s)) << why_no_phone(log_before);
    phone.link().send_message(link::make_message(Keyword::BYEOK, {}));
    EXPECT_TRUE(wait_until([&] { return ended(program->process.hProcess); }, 8s));
  }

  TempDir folder;
  const fs::path downloads = folder.path() / L"Received";
  const std::size_t log_before = log_text().size();
  os::Socket listener = os::Socket::listen_ipv4(0).socket;
  qr::CodeInfo code;
  std::optional<Running> program;
};

TEST_F(ProgramMeetsPhone, JoinsThePhonesNetworkTakesItsBatchAndSaysGoodbye) {
  start_program(listener.local_port());
  // The program joins the stand-in network and dials the phone at its gateway address.
  const auto joined = phone_accepts(900);
  ASSERT_TRUE(joined);
  ScriptedPeer& phone = *joined;
  ASSERT_TRUE(script::greet(phone)) << why_no_phone(log_before);
  if (pictures_wanted) {
    HWND home = nullptr;
    wait_until([&] { return (home = program_window_titled("Quillimar\u2122")) != nullptr; });
    hold_for_picture("live-home-connected", home);
  }

  // The phone's batch: its files, an empty folder and a text.
  const fs::path sources = folder.path() / "phone-files";
  const auto done = script::send_batch(phone, sources, [&](std::size_t i) {
    if (pictures_wanted && i == 1 && wait_until([&] { return log_count("FILE 2 saved", log_before) == 1; }))
      hold_for_picture("live-progress-sending", progress_window());
  });
  ASSERT_TRUE(done) << why_no_phone(log_before);
  if (pictures_wanted) {
    // "Done." stays a moment before the window closes by itself.
    HWND progress = nullptr;
    wait_until([&] {
      progress = progress_window();
      return progress != nullptr && words_of(text_of(GetDlgItem(progress, 101))) == wide(i18n::text_for("win_done"));
    }, 5s);
    hold_for_picture("live-progress-done", progress);
    HWND balloon = nullptr;
    wait_until([&] { return (balloon = shown_balloon()) != nullptr; }, 10s);
    hold_for_picture("live-arrived", balloon);
  }
  const auto& files = script::batch_files();
  EXPECT_EQ(done->field(1), std::to_string(files.size()));
  EXPECT_EQ(done->field(3), "success");
  for (std::size_t i = 0; i < files.size(); ++i)
    EXPECT_EQ(digest_of(downloads / files[i].local_path()), digest_of(sources / std::to_string(i)))
        << files[i].folder << "/" << files[i].name;
  EXPECT_TRUE(fs::is_directory(downloads / text::path_from_utf8(script::empty_folder)));

  // The text opens the Messages screen, from the phone, word for word.
  HWND messages = nullptr;
  ASSERT_TRUE(wait_until([&] { return (messages = program_window_titled(i18n::text_for("win_messages_window"))) != nullptr; }))
      << why_no_phone(log_before);
  HWND screen = FindWindowExW(messages, nullptr, L"QuillimarWindow", nullptr);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(words_of(text_of(GetDlgItem(screen, 4001))), wide(i18n::filled_text_for("win_messages_from", {{"name", "Pixel"}})));
  EXPECT_EQ(words_of(edit_text_of(GetDlgItem(screen, 101))), shown_text);

  // A second copy started with a path hands it over; the running copy offers it to the phone.
  const std::string handed_name = "\xC3\x9C" "bergabe \xE6\x89\x8B\xE6\xB8\xA1\xE3\x81\x97.bin";
  const fs::path handed = folder.path() / text::path_from_utf8(handed_name);
  write_file(handed, pseudo_random_content(2'000'000, 11));
  const Running second(start(L"\"" + handed.wstring() + L"\""));
  EXPECT_TRUE(wait_until([&] { return ended(second.process.hProcess); }));
  const auto offered = phone.wait_for_message(Keyword::BATCH, 20s);
  ASSERT_TRUE(offered) << why_no_phone(log_before);
  EXPECT_EQ(offered->field(2), "1");
  phone.link().send_message(link::make_message(Keyword::GO, {offered->field(0)}));
  const auto announced = phone.wait_for_message(Keyword::FILE, 20s);
  ASSERT_TRUE(announced);
  EXPECT_EQ(announced->field(5), handed_name);
  const auto got = phone.wait_for<link::FileIn>([](const link::FileIn& f) { return f.kind == link::FileKind::Done; }, 30s);
  ASSERT_TRUE(got) << why_no_phone(log_before);
  EXPECT_EQ(digest_of(got->path), digest_of(handed));
  phone.link().send_message(link::make_message(Keyword::DONE, {offered->field(0), "1", "0", "success", "100000000000"}));
  EXPECT_TRUE(wait_until([&] { return log_count("\"Pixel\" finished batch", log_before) == 1; }));

  quit_and_part(phone);

  const std::string log = log_text().substr(log_before);
  for (const std::string& line : {"Joining \"" + std::string(phone_ssid) + "\" with Stand-in Wi-Fi adapter (was on \"wifi-",
                                 "this PC is " + std::string(pc_address) + ", the phone is " + std::string(phone_address),
                                 "QR: joined the network; Pixel is at " + std::string(phone_address),
                                 std::string("Batch finished: 4 saved, 0"),
                                 std::string("Left the phone's network; reconnecting to \"wifi-")})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\nin the log:\n" << log;
  // The profile the program wrote reached the phone's network and was gone after the session.
  const std::string profile = "\"Quillimar " + std::string(phone_ssid) + "\"";
  const std::string notes = journal();
  EXPECT_NE(notes.find("WlanSetProfile " + profile + ": the phone's network, its passphrase"), std::string::npos) << notes;
  EXPECT_NE(notes.find("WlanDeleteProfile " + profile + ": deleted"), std::string::npos) << notes;
  EXPECT_NE(notes.find("WlanConnect \"Home\": 0"), std::string::npos) << notes;
}

// Show code: the program makes its Wi-Fi Direct network and shows its code; the phone reads the
// code from the screen, joins that network and connects to the program at the group owner's
// address, its gateway there, passes the check and sends a file.
TEST_F(ProgramMeetsPhone, ShowsItsCodeAndThePhoneJoinsItsNetworkAndSendsAFile) {
  program.emplace(start(L""));
  HWND home = nullptr;
  ASSERT_TRUE(wait_until([&] { return (home = program_window_titled("Quillimar\u2122")) != nullptr; }));
  HWND panel = FindWindowExW(home, nullptr, L"QuillimarWindow", nullptr);
  PostMessageW(panel, WM_COMMAND, MAKEWPARAM(10, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(panel, 10)));
  const auto settled = [&] {
    return log_count("QR network up", log_before) + log_count("QR: couldn't make the network", log_before) > 0;
  };
  ASSERT_TRUE(wait_until(settled)) << why_no_code(log_before);
  ASSERT_EQ(log_count("QR network up", log_before), 1u) << why_no_code(log_before);
  std::optional<std::string> link;
  ASSERT_TRUE(wait_until([&] {
    HWND screen = FindWindowExW(home, nullptr, L"QuillimarWindow", nullptr);
    return (link = shown_code(GetDlgItem(screen, 102))).has_value();
  })) << "no QR code could be read from the screen; " << why_no_code(log_before);
  const std::optional<qr::CodeInfo> shown = qr::parse_code_link(*link);
  ASSERT_TRUE(shown) << *link;
  expect_code_in_picture("live-qr-code", *link);
  hold_for_picture("live-qr-code", home);
  // The network the code names is the one the program made.
  EXPECT_NE(hosting_journal().find("Start: group owner, discoverability 1, legacy network \"" + shown->network_name +
                                   "\", passphrase \"" + shown->passphrase + "\""),
            std::string::npos)
      << why_no_code(log_before);

  os::SocketResult dialled = os::Socket::connect(std::string(pc_address), shown->port, 10s);
  ASSERT_TRUE(dialled.ok()) << "the program's port " << shown->port << " took no connection; " << why_no_code(log_before);
  ScriptedPeer phone(std::move(dialled.socket),
                     ScriptedPeer::Options{link::Role::scanning, shown->code_secret, "Pixel", folder.path() / "phone", 903});
  const link::CheckResult check = phone.run_check(20s);
  ASSERT_EQ(check.kind, link::CheckResult::Kind::passed) << check.reason << "; " << why_no_code(log_before);
  ASSERT_TRUE(script::greet(phone)) << why_no_phone(log_before);

  const script::SentFile sent{"", "\xC3\x9C" "ber das Netz \xE2\x86\x92.bin", pseudo_random_content(400'000, 30)};
  const fs::path source = folder.path() / "phone-files" / "sent";
  write_file(source, sent.content);
  const std::string batch = "d1rec701";
  const auto go = phone.offer(batch, "1", std::to_string(sent.content.size()), std::to_string(sent.content.size()),
                              "0", 20s);
  ASSERT_TRUE(go);
  ASSERT_EQ(go->keyword, Keyword::GO) << go->field(1);
  phone.send_file_announced_as(40, 0, source, sent.content.size(), "", sent.name);
  const auto done = phone.batch_end(batch, 30s);
  ASSERT_TRUE(done) << why_no_code(log_before);
  EXPECT_EQ(done->field(3), "success");
  EXPECT_EQ(digest_of(downloads / text::path_from_utf8(sent.name)), digest_of(source));

  quit_and_part(phone);

  const std::string log = log_text().substr(log_before);
  for (const std::string& line : {"Wi-Fi Direct network \"" + shown->network_name + "\" is up",
                                 std::string("Wi-Fi Direct: accepted \"WiFiDirect#stand-in-phone\""),
                                 std::string("Batch finished: 1 saved, 0")})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\nin the log:\n" << log;
  EXPECT_NE(hosting_journal().find("FromIdAsync \"WiFiDirect#stand-in-phone\": the phone, connected"), std::string::npos)
      << hosting_journal();
}

// The link drops in the middle of the phone's second file: the program comes back on a new
// link, proves the session's key, and the batch carries on from that file.
TEST_F(ProgramMeetsPhone, ALinkCutMidFileComesBackAndTheBatchCarriesOn) {
  CuttingRelay relay(listener.local_port());
  start_program(relay.port());
  const script::Program program_under_test{
      [this](std::uint32_t link, const ScriptedPeer* earlier) { return phone_accepts(link, earlier); },
      [this](const std::string& text) { return log_count(text, log_before); }};
  const auto last = script::batch_carries_on_after_a_cut(program_under_test, relay, folder.path() / "phone-files",
                                                         downloads);
  ASSERT_TRUE(last) << why_no_phone(log_before);
  quit_and_part(*last);
}

}  // namespace

// Quillimar.exe's path, then --language=LANGUAGE and --pictures, both optional.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  for (int i = 2; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--pictures") pictures_wanted = true;
    if (argument.starts_with("--language=")) language = argument.substr(11);
  }
  i18n::choose_language(language);
  if (argc > 1) program_path = wine_path(argv[1]);
  return RUN_ALL_TESTS();
}
