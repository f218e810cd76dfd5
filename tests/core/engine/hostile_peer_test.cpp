// A phone that pairs like the real one and then sends whatever it likes, and strangers who
// connect and never speak. After each case the program is alive, a well-behaved batch still
// arrives intact, and nothing was written outside the download folder.
#include <gtest/gtest.h>

#include <functional>

#include "core/engine/engine.h"
#include "core/engine/safe_name.h"
#include "core/link/message.h"
#include "core/qr/classify.h"
#include "core/text/shown.h"
#include "core/text/utf16.h"
#include "core/text/utf8.h"
#include "support/fault_proxy.h"
#include "support/files.h"
#include "support/raw_end.h"
#include "support/running_engine.h"
#include "support/scripted_peer.h"
#include "support/temp_dir.h"
#include "support/wine.h"

namespace quillimar::engine {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using link::Keyword;
using testing::ScriptedPeer;
using testing::read_file;
using testing::write_file;

// Escape sequences that clear the screen, retitle the window and plant a link; a C1 control;
// a right-to-left override.
const std::string evil = "\x1b[2J\x1b]0;owned\x07\x1b]8;;http://x\x1b\\\xc2\x9b" "31m\xe2\x80\xae" "gpj.exe";

// Text that can't be decoded counts as having controls, so a cleaner that cut a character in half
// would be caught too. The ranges are C0 (below 0x20, newline and tab included) and DEL through C1
// (0x7F to 0x9F). The bytes c2 9b in `evil` decode to U+009B and fall in the second; its U+202E is
// left to is_direction_control.
bool has_controls(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const std::optional<char32_t> c = text::next_code_point(text, at);
    if (!c) return true;
    if (*c < 0x20 || (*c >= 0x7F && *c <= 0x9F) || text::is_direction_control(*c)) return true;
  }
  return false;
}

class HostilePhone : public ::testing::Test {
 protected:
  void SetUp() override {
    pc.send(command::ShowCode{});
    auto shown = pc.wait_for_status([](const StatusSnapshot& s) { return s.code_link.has_value(); });
    ASSERT_TRUE(shown);
    code = qr::usable_code_from_text(*shown->code_link)->info;
  }

  // Only opens the link: the check is left to the caller, so a returning phone can be given its
  // old session first. Each link gets its own number, the first being 901.
  std::unique_ptr<ScriptedPeer> connect(const std::string& name = "Phone") {
    return std::make_unique<ScriptedPeer>(testing::connect_loopback(code.port),
                                          ScriptedPeer::Options{link::Role::scanning, code.code_secret, name,
                                                                folder.path() / "phone-in", ++link_number});
  }
  // EXPECT and not ASSERT, because a gtest ASSERT can't be used in a function that returns a
  // value. Assigning `phone` destroys any peer it held, so references from an earlier pair() die
  // here.
  ScriptedPeer& pair(const std::string& name = "Phone") {
    phone = connect(name);
    EXPECT_EQ(phone->run_check().kind, link::CheckResult::Kind::passed);
    return *phone;
  }
  // Writes the bytes the phone will send. The local name is kept plain and the hostile name goes
  // only into the announcement, so the test's own file system calls don't have to cope with it.
  // The same name twice overwrites the first file.
  fs::path phone_file(const std::string& name, std::string_view content) {
    const fs::path path = folder.path() / "phone-files" / name;
    write_file(path, content);
    return path;
  }
  std::string next_batch_id() {
    // Six hex digits and the terminating zero. The first id is "000001", since the counter is
    // raised before it is printed.
    char id[7];
    std::snprintf(id, sizeof id, "%06x", ++batches);
    return id;
  }

  // The program is alive: a well-behaved batch arrives intact.
  void a_good_batch_arrives() {
    // Taken first because it raises `batches`, which also seeds the content and makes the file id:
    // a test's first batch gets id 000001, seed 1 and file id 1001.
    const std::string id = next_batch_id();
    const std::string content = testing::pseudo_random_content(300'000, batches);
    const fs::path source = phone_file("good-" + id + ".bin", content);
    auto go = phone->offer(id, "1", std::to_string(content.size()), std::to_string(content.size()));
    // Fatal, since the next line reads through the optional. Being fatal in a helper, it leaves
    // this helper only and the calling test goes on.
    ASSERT_TRUE(go);
    ASSERT_EQ(go->keyword, Keyword::GO);
    phone->send_file_announced_as(1000 + batches, 0, source, content.size(), "", source.filename().string());
    auto done = phone->batch_end(id);
    ASSERT_TRUE(done);
    // In the batch's closing answer field 1 is the number of files saved, field 2 the number that
    // failed and field 3 the result word.
    EXPECT_EQ(done->field(3), "success");
    EXPECT_EQ(read_file(downloads / source.filename()), content);
  }
  // Nothing was written outside the download folder (the phone's own folders aside).
  void nothing_outside_the_download_folder() {
    // Looks at the top level of the temporary folder, where a name that climbed out of the
    // download folder with one ".." would land. Each stray entry is reported by name.
    for (const auto& entry : fs::directory_iterator(folder.path())) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "downloads" || name == "phone-files" || name == "phone-in") << name;
    }
  }
  // Needs a `phone` that is still paired and no batch left open. The good batch goes first: once
  // it has been answered, the engine has also read whatever the case sent before it on the same
  // link.
  void after_each_case() {
    a_good_batch_arrives();
    nothing_outside_the_download_folder();
  }
  // What a single file batch ended with.
  std::optional<link::Message> one_file_batch(const std::string& folder_prefix, const std::string& name,
                                              std::string_view content, std::uint64_t announced) {
    // `announced` is separate from the content's real size so that a caller can lie about it.
    // Nothing comes back both when the offer isn't answered with GO and when no end of the batch
    // arrives, so callers must test the optional before reading fields.
    const std::string id = next_batch_id();
    const fs::path source = phone_file("one-" + id, content);
    auto go = phone->offer(id, "1", std::to_string(announced), std::to_string(announced));
    if (!go || go->keyword != Keyword::GO) return std::nullopt;
    // File ids start from 2000 here and from 1000 in the good batch, which keeps the two apart on
    // one link.
    phone->send_file_announced_as(2000 + batches, 0, source, announced, folder_prefix, name);
    return phone->batch_end(id);
  }
  // The saved file whose content this is, by its name in the download folder.
  std::optional<fs::path> saved_with(std::string_view content) {
    // Searches by content because the engine may have changed the name. The first match wins, so a
    // test must give its file content that no other saved file has.
    for (auto it = fs::recursive_directory_iterator(downloads); it != fs::recursive_directory_iterator(); ++it) {
      // The engine may be removing its folder of part files as the batch's answer arrives.
      if (it->path().filename() == incoming_folder_name) {
        // Without this the iterator would step into the folder on its next increment, and could
        // fail if the engine had just removed it. The `continue` alone skips only the entry
        // itself.
        it.disable_recursion_pending();
        continue;
      }
      if (it->is_regular_file() && read_file(it->path()) == content) return it->path();
    }
    return std::nullopt;
  }

  // Counts lines that contain the text, not occurrences, and takes the log as it stands without
  // waiting. Wait first for something that comes after the lines to be counted.
  int count_logs(std::string_view part) {
    const std::vector<std::string> lines = pc.logs();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [&](const std::string& l) { return l.find(part) != std::string::npos; }));
  }

  testing::TempDir folder;
  fs::path downloads = folder.path() / "downloads";
  testing::RunningEngine pc{"PC", downloads};
  qr::CodeInfo code;
  std::uint32_t link_number = 900;
  unsigned batches = 0;
  std::unique_ptr<ScriptedPeer> phone;
};

// ---- names ----

struct NameCase {
  // Also becomes part of the file's content, which is how saved_with() finds the file once its
  // name has been shortened.
  const char* label;
  std::string folder;
  std::string name;
  // False means that the batch still ends with an answer, but as "partial" with 0 files saved.
  bool saved;
};

class HostileNames : public HostilePhone, public ::testing::WithParamInterface<NameCase> {};

// Each part repeats its own letter: parts_of(3, 2) is "aa/bb/cc". Letters start at 'a', so more
// than 26 parts would run past 'z'.
std::string parts_of(int count, std::size_t length) {
  std::string path;
  for (int i = 0; i < count; ++i) path += (i > 0 ? "/" : "") + std::string(length, static_cast<char>('a' + i));
  return path;
}

TEST_P(HostileNames, AreSavedShortenedOrFailAloneAndAnsweredAtOnce) {
  const NameCase& c = GetParam();
  // Of the cases that should be saved, only the long folders pass this limit: 15 parts of 250 with
  // 14 slashes make 3,764, and the name's 300 make 4,064. The 4,000 byte name is not above the
  // limit and still runs, and so does the case that is meant to fail.
  if (testing::running_under_wine() && c.saved && c.folder.size() + c.name.size() > 4'000) {
    GTEST_SKIP() << "under Wine a path is a Linux path: past 4,096 bytes it fails with an error Wine "
                    "cannot translate, a limit no Windows has";
  }
  pair();
  const std::string content = std::string("content of ") + c.label;
  const std::string id = next_batch_id();
  const fs::path source = phone_file("named-" + id, content);
  // The offer's 100 bytes are only an upper figure; the contents built from the labels are
  // shorter, and the file's own announcement gives the exact size.
  ASSERT_EQ(phone->offer(id, "1", "100", "100")->keyword, Keyword::GO);
  phone->send_file_announced_as(77, 0, source, content.size(), c.folder, c.name);
  // The engine never spins on a name: the batch's answer comes (a spinning engine gives none;
  // the wait is generous for a loaded machine).
  auto done = phone->batch_end(id, 10s);
  ASSERT_TRUE(done) << "no answer";
  EXPECT_EQ(done->field(1), c.saved ? "1" : "0");
  EXPECT_EQ(done->field(3), c.saved ? "success" : "partial");
  if (c.saved) {
    const std::optional<fs::path> saved = saved_with(content);
    ASSERT_TRUE(saved);
    const std::string name = text::path_text(saved->filename());
    EXPECT_LE(name.size(), 255u);
    EXPECT_TRUE(name.ends_with(".txt")) << "the extension is kept";
    // A name must come through unchanged only if it fits and has no folder before it. 251 letters
    // and ".txt" are exactly 255 and stay; 252 and ".txt" are 256 and must be shortened with the
    // extension kept.
    if (c.name.size() <= 255 && c.folder.empty()) {
      EXPECT_EQ(name, c.name);
    }
  }
  after_each_case();
}

// gtest allows only letters, digits and underscores in a parameter's name, so the cases are named
// by index and not by their labels. The last case is 20 folders of 250, or 5,019 characters with
// the slashes, and is expected to fail even though its file name is short.
INSTANTIATE_TEST_SUITE_P(
    Lengths, HostileNames,
    ::testing::Values(NameCase{"255 bytes", "", std::string(251, 'n') + ".txt", true},
                      NameCase{"256 bytes", "", std::string(252, 'n') + ".txt", true},
                      NameCase{"4,000 bytes", "", std::string(3'996, 'n') + ".txt", true},
                      NameCase{"a long name under long folders", parts_of(15, 250), std::string(296, 'n') + ".txt",
                               true},
                      NameCase{"folders too deep to make", parts_of(20, 250), "short.txt", false}),
    [](const auto& param_info) { return "case" + std::to_string(param_info.index); });

// ---- control characters in everything shown or logged ----

struct ControlCase {
  const char* label;
  // Runs after pairing. It takes the base fixture because HostileControls is declared only below;
  // the lambdas cast back to it, which is valid since the test always passes itself.
  std::function<void(HostilePhone&, ScriptedPeer&)> send;
  // The peer's name is fixed when the link is opened, before `send` can run, so this case needs a
  // flag and has an empty `send`.
  bool in_peer_name = false;
};

// The helpers are protected in HostilePhone, and the lambdas of the case table stand outside the
// class. These using-declarations make the helpers public for them.
class HostileControls : public HostilePhone, public ::testing::WithParamInterface<ControlCase> {
 public:
  using HostilePhone::next_batch_id;
  using HostilePhone::one_file_batch;
};

// All checks come after the good batch, so that the log lines, events and snapshots caused by the
// hostile input are already there. The zero timeouts below then make each wait a look at what has
// arrived, where a single match is a failure.
TEST_P(HostileControls, NeverReachTheLogOrWhatIsShown) {
  const ControlCase& c = GetParam();
  ScriptedPeer& p = pair(c.in_peer_name ? "Phone" + evil : "Phone");
  c.send(*this, p);
  after_each_case();
  // The offending line goes through shown_line before it is printed, or the failure report would
  // itself send the escape sequences to the terminal.
  for (const std::string& line : pc.logs()) EXPECT_FALSE(has_controls(line)) << text::shown_line(line);
  EXPECT_FALSE(pc.wait_for_event<event::Notify>(
      [](const event::Notify& n) { return has_controls(n.title) || has_controls(n.body); }, 0s));
  EXPECT_FALSE(pc.wait_for_status(
      [](const StatusSnapshot& s) {
        // `transfer` is empty when no transfer is shown, so it is tested before its names are
        // read.
        return has_controls(s.peer_name) || (s.transfer && (has_controls(s.transfer->item_name) ||
                                                             has_controls(s.transfer->peer_name)));
      },
      0s));
  // Only the sender's name is checked. The texts themselves are meant to keep their controls, as
  // the next TEST_F shows.
  EXPECT_FALSE(pc.wait_for_event<event::MessagesArrived>(
      [](const event::MessagesArrived& m) { return has_controls(m.from); }, 0s));
}

// Starts from one fixed set of fields and replaces a single one, so a failure points at that
// field. `field` must be 0 to 4, as the vector isn't bounds-checked.
void hello_with(ScriptedPeer& p, std::size_t field) {
  std::vector<std::string> fields{"1.0", "12", "pc=x", "PAIR", ""};
  fields[field] = evil;
  p.link().send_message(link::make_message(Keyword::HELLO, {fields[0], fields[1], fields[2], fields[3], fields[4]}));
}

INSTANTIATE_TEST_SUITE_P(
    Fields, HostileControls,
    ::testing::Values(
        ControlCase{"peer name", [](HostilePhone&, ScriptedPeer&) {}, true},
        ControlCase{"HELLO version", [](HostilePhone&, ScriptedPeer& p) { hello_with(p, 0); }},
        ControlCase{"HELLO protocol", [](HostilePhone&, ScriptedPeer& p) { hello_with(p, 1); }},
        ControlCase{"HELLO description", [](HostilePhone&, ScriptedPeer& p) { hello_with(p, 2); }},
        ControlCase{"HELLO role", [](HostilePhone&, ScriptedPeer& p) { hello_with(p, 3); }},
        ControlCase{"batch id",
                    [](HostilePhone&, ScriptedPeer& p) {
                      // A batch of no files and no texts ends without any data. Its end is awaited
                      // under the raw id: cleaning applies to what is shown and logged, while the
                      // phone must get back the id it sent.
                      EXPECT_TRUE(p.offer(evil, "0", "0", "0", "0"));
                      EXPECT_TRUE(p.batch_end(evil));
                    }},
        ControlCase{"file name and folder prefix",
                    [](HostilePhone& fixture, ScriptedPeer&) {
                      auto done = static_cast<HostileControls&>(fixture).one_file_batch(evil + "/" + evil, evil, "x", 1);
                      ASSERT_TRUE(done);
                      EXPECT_EQ(done->field(3), "success");
                    }},
        ControlCase{"skipped name",
                    [](HostilePhone& fixture, ScriptedPeer& p) {
                      const std::string id = static_cast<HostileControls&>(fixture).next_batch_id();
                      EXPECT_TRUE(p.offer(id, "1", "1", "1"));
                      // Skipping index 0, the only file offered, is what lets the batch end
                      // without any data being sent.
                      p.link().send_message(link::make_message(Keyword::SKIP, {"0", "1", evil}));
                      EXPECT_TRUE(p.batch_end(id));
                    }},
        ControlCase{"unexpected message",
                    [](HostilePhone&, ScriptedPeer& p) { p.link().send_message("NOTAWORD" + evil); }},
        ControlCase{"message text",
                    [](HostilePhone& fixture, ScriptedPeer& p) {
                      const std::string id = static_cast<HostileControls&>(fixture).next_batch_id();
                      EXPECT_TRUE(p.offer(id, "0", "0", "0", "1"));
                      // The newline is below 0x20 and so a control as well: a log line that quoted
                      // the text as it came would fail on it even with the escapes removed.
                      p.link().send_message(link::make_message(Keyword::TEXT, {id, "0", "0", "1"}, evil + "\nline two"));
                      EXPECT_TRUE(p.batch_end(id));
                    }}),
    [](const auto& param_info) { return "case" + std::to_string(param_info.index); });

// The same string gets two treatments in one batch: the message must arrive byte for byte, while
// the file name loses its direction override.
TEST_F(HostilePhone, AMessageKeepsItsContentAndAFileNameCannotTurnItsExtensionAround) {
  pair();
  const std::string id = next_batch_id();
  ASSERT_TRUE(phone->offer(id, "1", "1", "1", "1"));
  phone->link().send_message(link::make_message(Keyword::TEXT, {id, "0", "0", "1"}, evil));
  // The bytes e2 80 ae are U+202E, after which text is drawn from right to left, so "gpj.exe"
  // would be seen as "exe.jpg". The whole character becomes one underscore, giving "photo_gpj.exe"
  // with its real ending in view.
  phone->send_file_announced_as(5, 0, phone_file("x", "x"), 1, "", "photo\xe2\x80\xae" "gpj.exe");
  ASSERT_TRUE(phone->batch_end(id));
  auto texts = pc.wait_for_event<event::MessagesArrived>([](const auto&) { return true; });
  ASSERT_TRUE(texts);
  EXPECT_EQ(texts->texts.at(0), evil) << "a text is saved and copied as it came";
  EXPECT_EQ(read_file(downloads / "photo_gpj.exe"), "x");
}

// ---- offers with extreme totals ----

struct TotalCase {
  // Totals are kept as text because some of them don't fit in 64 bits or aren't unsigned numbers
  // at all.
  const char* total;
  const char* largest;
  std::optional<std::string> needed;  // BUSY no-space with this need; nothing: no answer
};

class HostileTotals : public HostilePhone, public ::testing::WithParamInterface<TotalCase> {};

TEST_P(HostileTotals, NeverPassTheSpaceCheck) {
  pair();
  const std::string id = next_batch_id();
  // The short timeout is for the cases that expect silence, which have to sit it out in full.
  auto answer = phone->offer(id, "1", GetParam().total, GetParam().largest, "0", 2s);
  if (GetParam().needed) {
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->keyword, Keyword::BUSY);
    EXPECT_EQ(answer->field(1), "no-space");
    EXPECT_EQ(answer->field(2), *GetParam().needed);
  } else {
    EXPECT_FALSE(answer) << "an offer whose sizes can't be read is ignored";
    // Tells an offer that was read and ignored from one that never arrived.
    EXPECT_TRUE(pc.wait_for_log("sizes that can't be read"));
  }
  after_each_case();
}

// The second total lies 615 below the largest 64-bit value, so adding the largest file's 1,000
// would wrap round to 384 and seem to fit; the need must be reported as the maximum instead. The
// third total is 2^64, one too many to hold. "-1" must not be read as a huge unsigned number.
INSTANTIATE_TEST_SUITE_P(
    Totals, HostileTotals,
    ::testing::Values(TotalCase{"18446744073709551615", "18446744073709551615", "18446744073709551615"},
                      TotalCase{"18446744073709551000", "1000", "18446744073709551615"},
                      TotalCase{"18446744073709551616", "1", std::nullopt},
                      TotalCase{"1", "99999999999999999999999", std::nullopt},
                      TotalCase{"1", "-1", std::nullopt}));

// ---- files longer or shorter than announced, and data nobody announced ----

struct SizeCase {
  // The size in the file's own announcement. The offer's total is a separate field, so a file can
  // be true to its announcement and still be more than the batch allowed.
  std::uint64_t announced;
  std::size_t actual;
  std::uint64_t batch_total;
  const char* result;
};

class HostileSizes : public HostilePhone, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(HostileSizes, FailTheFileAndNothingOfItIsKept) {
  const SizeCase& c = GetParam();
  pair();
  const std::string id = next_batch_id();
  const std::string content = testing::pseudo_random_content(c.actual, 7);
  ASSERT_EQ(phone->offer(id, "1", std::to_string(c.batch_total), std::to_string(c.batch_total))->keyword, Keyword::GO);
  phone->send_file_announced_as(31, 0, phone_file("sized", content), c.announced, "", "sized.bin");
  auto done = phone->batch_end(id);
  ASSERT_TRUE(done);
  EXPECT_EQ(done->field(1), "0");
  EXPECT_EQ(done->field(3), c.result);
  // Checks the final name: neither a cut nor an overlong file may appear under it.
  EXPECT_FALSE(fs::exists(downloads / "sized.bin"));
  after_each_case();
}

// The pairs with 0 and 1 are the smallest mismatches in each direction. In the last case the file
// matches its announcement of 300,000 bytes but not the batch's 1,000, and the batch then ends as
// "partial" instead of "transfer-failed".
INSTANTIATE_TEST_SUITE_P(
    Sizes, HostileSizes,
    ::testing::Values(SizeCase{1'000, 300'000, 1'000, "transfer-failed"},  // longer
                      SizeCase{0, 1, 1, "transfer-failed"},
                      SizeCase{300'000, 1'000, 300'000, "transfer-failed"},  // shorter
                      SizeCase{1, 0, 1, "transfer-failed"},
                      SizeCase{300'000, 300'000, 1'000, "partial"}));  // more than the batch announced

struct UnknownCase {
  const char* label;
  bool in_a_batch;
};

class HostileUnknownIds : public HostilePhone, public ::testing::WithParamInterface<UnknownCase> {};

TEST_P(HostileUnknownIds, AreDroppedWithoutTouchingTheDisk) {
  pair();
  const std::string id = next_batch_id();
  if (GetParam().in_a_batch) {
    ASSERT_EQ(phone->offer(id, "1", "10", "10")->keyword, Keyword::GO);
  }
  // Data is sent under link id 4242 with no FILE record before it, so the engine has no name, size
  // or batch to put it under.
  phone->send_file_unannounced(4242, phone_file("unknown", testing::pseudo_random_content(600'000, 3)));
  ASSERT_TRUE(phone->wait_for<link::FileOut>([](const link::FileOut& f) { return f.kind == link::FileKind::Done; }));
  // Whatever the reader did with the data, it did before it read this offer.
  auto answer = phone->offer("ffffff", "1", "1", "1");
  ASSERT_TRUE(answer);
  if (fs::exists(downloads)) {
    // This walk does not skip the engine's folder of part files, so data kept under its id there
    // would be found as well. The download folder may not exist yet, hence the test before it.
    for (const auto& entry : fs::recursive_directory_iterator(downloads))
      EXPECT_EQ(entry.path().filename().string().find("4242"), std::string::npos) << entry.path();
  }
  // The probing offer may be accepted or turned down, above all while the first batch is open, so
  // it is cancelled only if it was accepted. An open batch would get in the way of the good one
  // that follows.
  if (answer->keyword == Keyword::GO) phone->link().send_message(link::make_message(Keyword::CANCEL, {"ffffff"}));
  if (GetParam().in_a_batch) phone->link().send_message(link::make_message(Keyword::CANCEL, {id}));
  ASSERT_TRUE(pc.wait_for_log("Batch finished"));
  after_each_case();
}

INSTANTIATE_TEST_SUITE_P(Ids, HostileUnknownIds,
                         ::testing::Values(UnknownCase{"no batch", false}, UnknownCase{"in a batch", true}),
                         [](const auto& param_info) { return param_info.param.in_a_batch ? "InABatch" : "NoBatch"; });

// ---- texts and prefixes past their bounds ----

struct BoundCase {
  const char* label;
  // Sends the records that break the bound. The batch was offered with room for 20 files and 20
  // texts, so those counts are not what stops it.
  std::function<void(ScriptedPeer&, const std::string& id)> send;
  const char* result;
};

class HostileBounds : public HostilePhone, public ::testing::WithParamInterface<BoundCase> {};

TEST_P(HostileBounds, StopTheBatchAndReleaseItsMemory) {
  pair();
  const std::string id = next_batch_id();
  ASSERT_EQ(phone->offer(id, "20", "20", "1", "20")->keyword, Keyword::GO);
  GetParam().send(*phone, id);
  auto done = phone->batch_end(id, 60s);
  ASSERT_TRUE(done);
  EXPECT_EQ(done->field(3), GetParam().result);
  after_each_case();
}

// Text and piece numbers count from 0 while `pieces` is a total, so 0, 0, 1 is a first text that
// is complete in one piece.
void text_piece(ScriptedPeer& p, const std::string& id, int text, int piece, int pieces, std::string body) {
  p.link().send_message(link::make_message(Keyword::TEXT, {id, std::to_string(text), std::to_string(piece),
                                                            std::to_string(pieces)},
                                           body));
}

// Sends a FILE record with no data after it. The size of 1 agrees with the offer's largest file,
// which leaves the prefix as the only thing out of bounds.
void announce(ScriptedPeer& p, int file, const std::string& prefix) {
  p.link().send_message(link::make_message(
      Keyword::FILE, {std::to_string(500 + file), std::to_string(file), "1", "text/plain", prefix, "a.txt", "0"}));
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, HostileBounds,
    ::testing::Values(
        BoundCase{"a piece of 10,001 units", [](ScriptedPeer& p, const std::string& id) {
                    // One unit more than the 10,000 that TextsUpToTheirBoundsArriveWhole sends
                    // successfully in each piece.
                    text_piece(p, id, 0, 0, 1, std::string(10'001, 'x'));
                  }, "transfer-failed"},
        BoundCase{"texts that never finish",
                  [](ScriptedPeer& p, const std::string& id) {
                    // Every piece is within its own bound, but each is the first of two and the
                    // second doesn't come, so 200,000 characters are left in 20 unfinished texts.
                    for (int text = 0; text < 20; ++text) text_piece(p, id, text, 0, 2, std::string(10'000, 'x'));
                  },
                  "transfer-failed"},
        BoundCase{"a text of 1,010,000 characters",
                  [](ScriptedPeer& p, const std::string& id) {
                    // 101 pieces of 10,000, each allowed by itself: the text as a whole is one
                    // piece longer than the longest one accepted below.
                    for (int piece = 0; piece < 101; ++piece) text_piece(p, id, 0, piece, 101, std::string(10'000, 'x'));
                  },
                  "transfer-failed"},
        BoundCase{"a folder prefix longer than any path",
                  [](ScriptedPeer& p, const std::string&) { announce(p, 0, std::string(200'000, 'f')); },
                  "transfer-failed"},
        BoundCase{"a folder prefix 2,000 levels deep",
                  [](ScriptedPeer& p, const std::string&) {
                    std::string prefix;
                    // Just 4,000 bytes in all, so it is the depth that is tried here and not the
                    // length.
                    for (int level = 0; level < 2'000; ++level) prefix += "d/";
                    announce(p, 0, prefix);
                  },
                  "transfer-failed"},
        BoundCase{"a folder prefix of more UTF-16 units than any path",
                  [](ScriptedPeer& p, const std::string&) {
                    std::string prefix;
                    // Every 200th character is a slash, giving folder names of 199 letters. Each
                    // letter is two bytes in UTF-8 but one UTF-16 unit, so the prefix has 40,000
                    // units, above the 32,767 of the longest Windows path.
                    for (int i = 0; i < 40'000; ++i) prefix += i % 200 == 199 ? "/" : "\xC3\xA9";
                    announce(p, 0, prefix);
                  },
                  "transfer-failed"},
        BoundCase{"files announced and never sent", [](ScriptedPeer& p, const std::string&) {
                    for (int f = 0; f < 20; ++f) announce(p, f, "folder");
                  }, "transfer-failed"}),
    [](const auto& param_info) { return "case" + std::to_string(param_info.index); });

// The accepting side of the bounds above: 100 pieces of 10,000 UTF-16 units, 1,000,000 in all.
TEST_F(HostilePhone, TextsUpToTheirBoundsArriveWhole) {
  pair();
  const std::string id = next_batch_id();
  ASSERT_EQ(phone->offer(id, "0", "0", "0", "1")->keyword, Keyword::GO);
  std::string astral;
  for (int i = 0; i < 5'000; ++i) astral += "\xF0\x9F\x98\x80";  // 10,000 UTF-16 units
  for (int piece = 0; piece < 100; ++piece) text_piece(*phone, id, 0, piece, 100, piece == 0 ? astral : std::string(10'000, 'x'));
  auto done = phone->batch_end(id, 60s);
  ASSERT_TRUE(done);
  EXPECT_EQ(done->field(3), "success");
  auto texts = pc.wait_for_event<event::MessagesArrived>([](const auto&) { return true; });
  ASSERT_TRUE(texts);
  // size() counts bytes. The astral piece has 5,000 characters of 4 bytes, or 20,000, and the
  // other 99 pieces add 990,000. That makes 1,010,000 bytes for 1,000,000 units, so a bound
  // counted in bytes would wrongly refuse this text.
  EXPECT_EQ(texts->texts.at(0).size(), astral.size() + 99 * 10'000u);
}

// ---- folders whose names files hold, and files that cannot be saved ----

// Waits until the phone's link has sent the file (or stopped it). Not for a batch's last file:
// the batch's DONE may come first and be passed over.
void sent_whole(ScriptedPeer& p, link::FileId id) {
  // A stopped file counts too, because one that the engine refuses may not reach Done and the wait
  // would then time out.
  ASSERT_TRUE(p.wait_for<link::FileOut>(
      [&](const link::FileOut& f) { return f.id == id && f.kind != link::FileKind::Progress; }));
}

struct PhoneFile {
  std::string folder;
  std::string name;
};

struct FolderCase {
  const char* label;
  std::vector<std::string> files_in_the_way;  // already in the download folder
  std::vector<PhoneFile> sent;
  // Runs parallel to `sent`: the two lists must have the same length, as they are read with one
  // index.
  std::vector<std::string> saved_as;  // for each file sent, in the download folder; empty: failed
  const char* result;
};

class HostileFolders : public HostilePhone, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(HostileFolders, OneFileNeverStopsTheBatch) {
  const FolderCase& c = GetParam();
  for (const std::string& path : c.files_in_the_way) write_file(downloads / path, "in the way");
  pair();
  const std::string id = next_batch_id();
  const auto count = std::to_string(c.sent.size());
  ASSERT_EQ(phone->offer(id, count, "1000", "10")->keyword, Keyword::GO);
  for (std::size_t i = 0; i < c.sent.size(); ++i) {
    // The content carries the file's index, so two files saved under each other's names would be
    // noticed.
    const std::string content = "file " + std::to_string(i);
    const link::FileId file_id = 100 + static_cast<link::FileId>(i);
    phone->send_file_announced_as(file_id, i, phone_file(id + "-" + std::to_string(i), content), content.size(),
                                  c.sent[i].folder, c.sent[i].name);
    // One after the other, as the phone sends them: the next FILE comes after this one's data.
    if (i + 1 < c.sent.size()) sent_whole(*phone, file_id);
  }
  auto done = phone->batch_end(id);
  ASSERT_TRUE(done);
  EXPECT_EQ(done->field(3), c.result);
  std::size_t saved = 0;
  for (std::size_t i = 0; i < c.sent.size(); ++i) {
    if (c.saved_as[i].empty()) continue;
    ++saved;
    EXPECT_EQ(read_file(downloads / c.saved_as[i]), "file " + std::to_string(i)) << c.saved_as[i];
  }
  // Saved and failed must add up to the files sent: with 20 that can't be saved and one good one,
  // the answer says 1 and 20.
  EXPECT_EQ(done->field(1), std::to_string(saved));
  EXPECT_EQ(done->field(2), std::to_string(c.sent.size() - saved));
  after_each_case();
}

// A folder name of 300 letters is not shortened as a long file name is, so each of these files
// fails. The good one comes last, to show that the failures before it used up nothing that it
// needs.
std::vector<PhoneFile> unsavable_then_good(int unsavable) {
  std::vector<PhoneFile> files(unsavable, PhoneFile{std::string(300, 'f'), "x.txt"});
  files.push_back({"", "good.txt"});
  return files;
}

// In the first case both photos must land in the same "Camera (1)": the replacement name is chosen
// once and kept, not counted up for every file. In the second the obstacle is made by the batch
// itself, when its first file is saved as "Trip", and a nested folder has to follow the new name
// too.
INSTANTIATE_TEST_SUITE_P(
    Folders, HostileFolders,
    ::testing::Values(
        FolderCase{"the download folder holds a file named like the folder",
                   {"Camera"},
                   {{"Camera", "IMG_1.jpg"}, {"Camera", "IMG_2.jpg"}},
                   {"Camera (1)/IMG_1.jpg", "Camera (1)/IMG_2.jpg"},
                   "success"},
        FolderCase{"an earlier file is named like a later file's folder",
                   {},
                   {{"", "Trip"}, {"Trip/Day", "a.jpg"}, {"Trip", "b.jpg"}},
                   {"Trip", "Trip (1)/Day/a.jpg", "Trip (1)/b.jpg"},
                   "success"},
        FolderCase{"more files that can't be saved than may arrive at once",
                   {},
                   unsavable_then_good(20),
                   [] {
                     std::vector<std::string> saved(20);
                     saved.push_back("good.txt");
                     return saved;
                   }(),
                   "partial"}),
    [](const auto& param_info) { return "case" + std::to_string(param_info.index); });

// ---- names Windows takes for devices ----

struct DeviceCase {
  std::string folder;
  std::string name;
  std::string saved_as;
};

class HostileDeviceNames : public HostilePhone, public ::testing::WithParamInterface<DeviceCase> {
 public:
  using HostilePhone::one_file_batch;
};

TEST_P(HostileDeviceNames, AreSavedUnderANameThatIsNoDevice) {
  pair();
  const std::string content = "device " + GetParam().name;
  auto done = one_file_batch(GetParam().folder, GetParam().name, content, content.size());
  ASSERT_TRUE(done);
  EXPECT_EQ(done->field(3), "success");
  // The expected names hold superscript digits, so they are converted from UTF-8 explicitly and
  // not left to the platform's narrow encoding.
  EXPECT_EQ(read_file(downloads / text::path_from_utf8(GetParam().saved_as)), content);
  after_each_case();
}

// Windows ignores case, spaces before the extension and the extension itself when it looks for
// device names, and takes superscript 1, 2 and 3 as port digits. An underscore in front breaks the
// match. "nul ." as a folder also loses its trailing space and dot and becomes "_nul".
INSTANTIATE_TEST_SUITE_P(
    Names, HostileDeviceNames,
    ::testing::Values(DeviceCase{"", "COM\xC2\xB9.txt", "_COM\xC2\xB9.txt"},
                      DeviceCase{"", "lpt\xC2\xB2", "_lpt\xC2\xB2"}, DeviceCase{"", "nul .txt", "_nul .txt"},
                      DeviceCase{"", "CON .tar.gz", "_CON .tar.gz"}, DeviceCase{"", "aux  .md", "_aux  .md"},
                      DeviceCase{"COM\xC2\xB3/aux  .d", "a.txt", "_COM\xC2\xB3/_aux  .d/a.txt"},
                      DeviceCase{"nul ./CON .x", "b.txt", "_nul/_CON .x/b.txt"}),
    [](const auto& param_info) { return "case" + std::to_string(param_info.index); });

// ---- records that would count a file twice, or one the batch does not have ----

struct CountCase {
  const char* label;
  // Kept as text, as it goes into the offer unchanged and is compared with the answer's count of
  // saved files.
  const char* file_count;
  std::function<void(ScriptedPeer&, HostilePhone&, const std::string& id)> send;
  const char* result;  // nothing: the test ends the batch itself
};

class HostileCounts : public HostilePhone, public ::testing::WithParamInterface<CountCase> {
 public:
  using HostilePhone::phone_file;
};

TEST_P(HostileCounts, CountEachFileOnce) {
  const CountCase& c = GetParam();
  pair();
  const std::string id = next_batch_id();
  ASSERT_EQ(phone->offer(id, c.file_count, "100", "10")->keyword, Keyword::GO);
  c.send(*phone, *this, id);
  // A batch without an expected result can't complete by itself: the one such case offers
  // 4,294,967,297 files and sends one.
  if (c.result == nullptr) phone->link().send_message(link::make_message(Keyword::CANCEL, {id}));
  auto done = phone->batch_end(id);
  ASSERT_TRUE(done);
  if (c.result != nullptr) {
    EXPECT_EQ(done->field(3), c.result);
    EXPECT_EQ(done->field(1), c.file_count) << "every file saved, none counted twice";
  }
  after_each_case();
}

// The name comes from the link id and the content from the index, so one index sent under two ids
// makes two distinct names.
void send_one(ScriptedPeer& p, HostilePhone& fixture, link::FileId id, std::uint64_t index) {
  const std::string content = "index " + std::to_string(index);
  p.send_file_announced_as(id, index, static_cast<HostileCounts&>(fixture).phone_file(std::to_string(id), content),
                           content.size(), "", std::to_string(id) + ".txt");
}

void skip(ScriptedPeer& p, const std::string& index) {
  p.link().send_message(link::make_message(Keyword::SKIP, {index, "1", "x"}));
}

INSTANTIATE_TEST_SUITE_P(
    Counts, HostileCounts,
    ::testing::Values(
        CountCase{"SKIPs for a saved file and past the batch",
                  "2",
                  [](ScriptedPeer& p, HostilePhone& f, const std::string&) {
                    send_one(p, f, 11, 0);
                    sent_whole(p, 11);
                    // File 0 is already saved, so none of these may count. If one did, the batch
                    // of 2 would be complete before file 12 was sent. Index 2 is one past the
                    // last, and the largest 64-bit value would become 0 if 1 were added to it.
                    for (int i = 0; i < 1'500; ++i) skip(p, "0");
                    skip(p, "2");
                    skip(p, "18446744073709551615");
                    send_one(p, f, 12, 1);
                  },
                  "success"},
        CountCase{"one index announced twice under two ids",
                  "2",
                  [](ScriptedPeer& p, HostilePhone& f, const std::string&) {
                    send_one(p, f, 21, 0);
                    sent_whole(p, 21);
                    // Index 0 again under a new id. Counted twice, it would complete the batch of
                    // 2 before index 1 arrives as file 23.
                    send_one(p, f, 22, 0);
                    sent_whole(p, 22);
                    send_one(p, f, 23, 1);
                  },
                  "success"},
        CountCase{"an index of 2^32 is not file 0",
                  "4294967297",
                  [](ScriptedPeer& p, HostilePhone& f, const std::string& id) {
                    // 2^32 is a valid index here, being the last of 2^32 + 1 files, but cut to 32
                    // bits it would be 0. The answer to the resume must still name file 0 as the
                    // place to go on from.
                    send_one(p, f, 31, 4'294'967'296u);
                    sent_whole(p, 31);
                    auto where = p.ask_to_resume(id);
                    ASSERT_TRUE(where);
                    EXPECT_EQ(where->keyword, Keyword::RESUMEOK);
                    EXPECT_EQ(where->field(1), "0");
                  },
                  nullptr}),
    [](const auto& param_info) { return "case" + std::to_string(param_info.index); });

// ---- floods ----

TEST_F(HostilePhone, ResumesWithLongBatchIdsAreNotEchoedBack) {
  pair();
  for (int i = 0; i < 20; ++i) phone->link().send_message(link::make_message(Keyword::RESUME, {std::string(1'000'000, 'a')}));
  EXPECT_TRUE(phone->ask_to_resume("abcdef"));  // after the long ones: their answers would have come first
  // No wait is needed: the answer to the short RESUME came after all 20 long ones had been read.
  // The log gives the length of the id and not the id, so a line stays short.
  EXPECT_EQ(count_logs("A RESUME with a batch id of 1000000 bytes; ignored"), 20);
  after_each_case();
}

TEST_F(HostilePhone, AStrangersFloodBeforeTheCheckIsTurnedAwayAtItsFirstRecord) {
  testing::RawEnd stranger(testing::connect_loopback(code.port));
  try {
    // The literal is split because a hex escape takes every hex digit that follows: written as one
    // piece, "\x1Fabcdef" would be a single, far too large escape.
    for (int i = 0; i < 100'000; ++i) stranger.out().message("GO\x1F" "abcdef");
    stranger.out().flush();
  } catch (const std::exception&) {
    // The program may hang up before the flood is all out.
  }
  ASSERT_TRUE(pc.wait_for_log("QR: link closed before the check finished (unexpected message before the check)"));
  // One line for 100,000 records shows that reading stopped at the first. The line waited for
  // above has the same words only in brackets, without "QR: " directly before them, so it isn't
  // counted here.
  EXPECT_EQ(count_logs("QR: unexpected message before the check"), 1);
  pair();
  after_each_case();
}

// ---- strangers who connect and never speak ----

TEST_F(HostilePhone, SilentStrangersKeepNeitherANewNorAReturningPhoneOut) {
  // Holds the sockets open until the test ends; closing them would free the places that the
  // strangers are meant to occupy.
  std::vector<os::Socket> strangers;
  auto flood = [&] {
    for (int i = 0; i < 10; ++i) strangers.push_back(testing::connect_loopback(code.port));
    // The number awaited is a running total over both floods: 6 such lines once 10 strangers have
    // connected, 16 once there are 20.
    ASSERT_TRUE(pc.wait_for_logs("every check was taken", static_cast<int>(strangers.size()) - 4, 20s));
  };
  flood();
  ScriptedPeer& first = pair();
  ASSERT_TRUE(pc.wait_for_log("QR CONNECTED"));
  a_good_batch_arrives();
  // The session has to be confirmed before it is carried over to a new link below.
  ASSERT_TRUE(pc.wait_for_log("the phone confirmed this session's key"));

  // Moving the pointer keeps the old peer, and with it the reference `first`, alive while `phone`
  // gets its successor. The old link also stays open during the second flood.
  auto gone = std::move(phone);
  flood();
  phone = connect();
  phone->carry_session_from(first);
  // Must come after carry_session_from, which reads from the peer destroyed here. Dropping the old
  // link is what sends the engine into reconnecting, and the new check starts only once that has
  // been logged.
  gone.reset();
  ASSERT_TRUE(pc.wait_for_log("reconnecting"));
  EXPECT_EQ(phone->run_check().kind, link::CheckResult::Kind::passed);
  ASSERT_TRUE(pc.wait_for_log("RECONNECTED after"));
  after_each_case();
}

}  // namespace
}  // namespace quillimar::engine
