#include "support/phone_script.h"

#include <gtest/gtest.h>

#include "core/text/utf16.h"
#include "support/files.h"
#include "support/wait_until.h"

namespace quillimar::testing::phone {

namespace {

using namespace std::chrono_literals;
using link::Keyword;

}  // namespace

std::filesystem::path SentFile::local_path() const {
  return text::path_from_utf8(folder.empty() ? name : folder + "/" + name);
}

const std::vector<SentFile>& batch_files() {
  static const std::vector<SentFile> files = {
      {"", "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln.txt", "Hallo!\n"},
      {"", "\xE5\x86\x99\xE7\x9C\x9F.jpg", pseudo_random_content(1'500'000, 7)},
      {"Trip", "\xD8\xB1\xD8\xAD\xD9\x84\xD8\xA9.bin", pseudo_random_content(300'000, 8)},
      {"Trip/Night", "\xCE\xBD\xCF\x8D\xCF\x87\xCF\x84\xCE\xB1.png", pseudo_random_content(70'000, 9)},
  };
  return files;
}

std::unique_ptr<ScriptedPeer> checked_link(os::Socket accepted, const std::string& code_secret,
                                           const std::filesystem::path& folder, std::uint32_t link_number,
                                           const ScriptedPeer* earlier, std::string& failed) {
  auto phone = std::make_unique<ScriptedPeer>(
      std::move(accepted), ScriptedPeer::Options{link::Role::showing, code_secret, std::string(name),
                                                 folder / ("phone-" + std::to_string(link_number)), link_number});
  if (earlier) phone->carry_session_from(*earlier);
  phone->begin();
  const link::CheckResult check = phone->run_check(20s);
  if (check.kind == link::CheckResult::Kind::passed) return phone;
  failed = "the pairing check: " + check.reason;
  return nullptr;
}

bool greet(ScriptedPeer& phone) {
  const auto hello = phone.wait_for_message(Keyword::HELLO, 20s);
  if (!hello) return false;
  EXPECT_EQ(hello->field(0), "1.0");
  EXPECT_EQ(hello->field(1), "12");
  EXPECT_EQ(hello->field(3), "PAIR");
  phone.link().send_message(link::make_message(Keyword::HELLO, {"1.0", "12", "Scripted phone", "PAIR", "100000000000"}));
  return true;
}

std::optional<link::Message> send_batch(ScriptedPeer& phone, const std::filesystem::path& sources,
                                        const std::function<void(std::size_t)>& after_file) {
  const auto& files = batch_files();
  std::uint64_t total = 0, largest = 0;
  for (const SentFile& f : files) {
    total += f.content.size();
    largest = std::max<std::uint64_t>(largest, f.content.size());
  }
  const std::string batch = "b47c4e01";
  const auto go = phone.offer(batch, std::to_string(files.size()), std::to_string(total), std::to_string(largest),
                              "1", 20s);
  if (!go || go->keyword != Keyword::GO) {
    ADD_FAILURE() << "the batch was not taken: " << (go ? go->field(1) : "no answer");
    return std::nullopt;
  }
  phone.link().send_message(link::make_message(Keyword::DIR, {batch, std::string(empty_folder)}));
  phone.link().send_message(link::make_message(Keyword::TEXT, {batch, "0", "0", "1"}, sent_text));
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::filesystem::path source = sources / std::to_string(i);
    write_file(source, files[i].content);
    phone.send_file_announced_as(static_cast<link::FileId>(20 + i), i, source, files[i].content.size(),
                                 files[i].folder, files[i].name);
    if (after_file) after_file(i);
  }
  // The batch ends only once its text is in too.
  return phone.batch_end(batch, 60s);
}

std::unique_ptr<ScriptedPeer> batch_carries_on_after_a_cut(const Program& program, CuttingRelay& relay,
                                                           const std::filesystem::path& sources,
                                                           const std::filesystem::path& downloads) {
  auto first = program.next_link(901, nullptr);
  if (!first || !greet(*first)) {
    ADD_FAILURE() << "no first link";
    return nullptr;
  }
  const std::vector<SentFile> files = {
      {"", "\xD0\x9F\xD0\xB5\xD1\x80\xD0\xB2\xD1\x8B\xD0\xB9.bin", pseudo_random_content(3'000'000, 20)},
      {"", "\xD0\x9F\xD0\xBE\xD0\xB5\xD0\xB7\xD0\xB4\xD0\xBA\xD0\xB0.mp4", pseudo_random_content(40'000'000, 21)}};
  std::vector<std::filesystem::path> written;
  for (std::size_t i = 0; i < files.size(); ++i) {
    written.push_back(sources / std::to_string(i));
    write_file(written.back(), files[i].content);
  }
  const std::string batch = "c0ffee01";
  const auto go = first->offer(batch, "2", "43000000", "40000000", "0", 20s);
  if (!go || go->keyword != Keyword::GO) {
    ADD_FAILURE() << "the batch was not taken";
    return nullptr;
  }
  first->send_file_announced_as(31, 0, written[0], files[0].content.size(), "", files[0].name);
  if (!wait_until([&] { return program.log_count("FILE 1 saved") == 1; })) {
    ADD_FAILURE() << "the first file was not saved";
    return nullptr;
  }
  relay.cut_after(15'000'000);
  first->send_file_announced_as(32, 1, written[1], files[1].content.size(), "", files[1].name);

  auto second = program.next_link(902, first.get());
  if (!second) return nullptr;
  // The phone asks at once, as a phone does: the program waits 30 s for a resume.
  const auto answer = second->ask_to_resume(batch);
  if (!answer || answer->keyword != Keyword::RESUMEOK) {
    ADD_FAILURE() << "the batch was not resumed: " << (answer ? answer->field(1) : "no answer");
    return nullptr;
  }
  // The second file again, from its first byte: the program keeps no partly received copy.
  EXPECT_EQ(answer->field(1), "1");
  EXPECT_EQ(answer->field(2), "0");
  second->send_file_announced_as(33, 1, written[1], files[1].content.size(), "", files[1].name);
  const auto done = second->batch_end(batch, 60s);
  if (!done) {
    ADD_FAILURE() << "no DONE";
    return nullptr;
  }
  EXPECT_EQ(done->field(1), "2");
  EXPECT_EQ(done->field(3), "success");
  for (std::size_t i = 0; i < files.size(); ++i)
    EXPECT_EQ(digest_of(downloads / files[i].local_path()), digest_of(written[i])) << files[i].name;
  EXPECT_EQ(relay.connections(), 2);
  EXPECT_EQ(program.log_count("RECONNECTED after"), 1u);
  return second;
}

}  // namespace quillimar::testing::phone
