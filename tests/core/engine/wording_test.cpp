// The engine's sentences from their facts, as people read them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

#include "core/engine/wording.h"
#include "core/i18n/i18n.h"

namespace quillimar::engine {
namespace {

class WordingTest : public ::testing::Test {
 protected:
  void SetUp() override { i18n::choose_language("en"); }
  void TearDown() override { i18n::choose_language("en"); }

  const Wording words;
};

struct SentenceCase {
  std::string_view language;
  std::function<std::string(const Wording&)> sentence;
  std::string_view expected;
};

class Sentence : public WordingTest, public ::testing::WithParamInterface<SentenceCase> {};

TEST_P(Sentence, ReadsAsPeopleSeeIt) {
  i18n::choose_language(GetParam().language);
  EXPECT_EQ(GetParam().sentence(words), GetParam().expected);
}

// A name as a phone may send it: braces in it are the name's, not places to fill.
constexpr std::string_view braced_name = "Ana {n} {name}";

INSTANTIATE_TEST_SUITE_P(
    Facts, Sentence,
    ::testing::Values(
        // One and more than one.
        SentenceCase{"en", [](const Wording& w) { return w.queue_kept(1); }, "1 file is kept in the queue."},
        SentenceCase{"en", [](const Wording& w) { return w.queue_kept(3); }, "3 files are kept in the queue."},
        SentenceCase{"en", [](const Wording& w) { return w.sent_title("Ana", 1, 0); }, "Sent 1 file to Ana"},
        SentenceCase{"en", [](const Wording& w) { return w.sent_title("Ana", 0, 2); }, "Sent 2 messages to Ana"},
        SentenceCase{"en", [](const Wording& w) { return w.sent_title("Ana", 2, 1); },
                     "Sent 2 files and 1 message to Ana"},
        SentenceCase{"en", [](const Wording& w) { return w.connected_body(1); },
                     "Sending the 1 file that was waiting."},
        SentenceCase{"en", [](const Wording& w) { return w.close_texts().silent(20); },
                     "Nothing arrived for 20 seconds"},
        // What the phone said it saved picks the body.
        SentenceCase{"en", [](const Wording& w) { return w.sent_body("Ana", 0, 0, 0, "success"); },
                     "Everything arrived on Ana."},
        SentenceCase{"en", [](const Wording& w) { return w.sent_body("Ana", 1, 1, 0, "success"); },
                     "The file was saved on Ana."},
        SentenceCase{"en", [](const Wording& w) { return w.sent_body("Ana", 4, 4, 0, "success"); },
                     "All 4 files were saved on Ana."},
        SentenceCase{"en", [](const Wording& w) { return w.sent_body("Ana", 4, 3, 1, "partial"); },
                     "3 of 4 files were saved on Ana."},
        SentenceCase{"en", [](const Wording& w) { return w.sent_body("Ana", 4, 1, 0, "stalled"); },
                     "Only 1 file was saved on Ana."},
        // Sizes as size texts.
        SentenceCase{"en", [](const Wording& w) { return w.no_space_there("Ana", 1'400'000'000, 999); },
                     "Not enough space on Ana: 1.40 GB needed, 999 bytes free"},
        // A phone without a name.
        SentenceCase{"en", [](const Wording& w) { return w.joining(""); }, "Joining the phone's Wi-Fi network…"},
        SentenceCase{"en", [](const Wording& w) { return w.sent_title("", 1, 0); }, "Sent 1 file to the phone"},
        // A name that needs care.
        SentenceCase{"en", [](const Wording& w) { return w.sent_title(braced_name, 2, 0); },
                     "Sent 2 files to Ana {n} {name}"},
        SentenceCase{"en", [](const Wording& w) { return w.version_mismatch(braced_name, "{version}"); },
                     "The Quillimar app on Ana {n} {name} (version {version}) doesn't fit this one. Please update "
                     "both."},
        // A platform error: a short reason goes into the sentence, a whole sentence stands alone.
        SentenceCase{"en", [](const Wording& w) { return w.couldnt_join("Ana", "the network wasn't found"); },
                     "Couldn't join Ana's Wi-Fi network: the network wasn't found."},
        SentenceCase{"en", [](const Wording& w) { return w.couldnt_join("Ana", "!Wi-Fi is off."); }, "Wi-Fi is off."},
        SentenceCase{"en", [](const Wording& w) { return w.couldnt_host("!Wi-Fi is off."); }, "Wi-Fi is off."},
        // Another language, with its own plural forms.
        SentenceCase{"ru", [](const Wording& w) { return w.queue_kept(22); }, "22 файла остаются в очереди."},
        SentenceCase{"ru", [](const Wording& w) { return w.queue_kept(25); }, "25 файлов остаются в очереди."},
        SentenceCase{"ru", [](const Wording& w) { return w.sent_title("", 21, 0); }, "Отправлено на телефона: 21 файл"},
        SentenceCase{"ru", [](const Wording& w) { return w.sent_title("Ana", 2, 5); },
                     "Отправлено на Ana: 2 файла и 5 сообщений"}));

struct ReceivedCase {
  std::string_view what;
  ReceivedFacts facts;
  event::Notify expected;
};

class Received : public WordingTest, public ::testing::WithParamInterface<ReceivedCase> {};

TEST_P(Received, SumsUpTheBatchAndClicksWhereItLeads) {
  const event::Notify notice = words.received(GetParam().facts);
  EXPECT_EQ(notice.title, GetParam().expected.title);
  EXPECT_EQ(notice.body, GetParam().expected.body);
  EXPECT_EQ(notice.click, GetParam().expected.click);
}

INSTANTIATE_TEST_SUITE_P(
    Facts, Received,
    ::testing::Values(
        ReceivedCase{"files",
                     {"Ana", "/home/ana/Downloads", 3, 3, 0, 0, std::nullopt},
                     {"Received 3 files from Ana", "Saved in /home/ana/Downloads", ClickAction::open_download_folder}},
        ReceivedCase{"files_and_a_message",
                     {"Ana", "/dl", 1, 1, 0, 1, std::nullopt},
                     {"Received 1 file and 1 message from Ana", "Saved in /dl", ClickAction::open_download_folder}},
        ReceivedCase{"one_failed",
                     {"Ana", "/dl", 3, 2, 1, 0, std::nullopt},
                     {"Received 2 of 3 files from Ana", "Saved in /dl", ClickAction::open_download_folder}},
        ReceivedCase{"a_message", {"Ana", "/dl", 0, 0, 0, 1, std::nullopt},
                     {"New message from Ana", "", ClickAction::open_messages}},
        ReceivedCase{"messages", {"Ana", "/dl", 0, 0, 0, 2, std::nullopt},
                     {"Received 2 messages from Ana", "", ClickAction::open_messages}},
        ReceivedCase{"stopped_after_some",
                     {"Ana", "/dl", 5, 2, 0, 0, "The transfer stalled"},
                     {"Receiving from Ana stopped after 2 of 5 files: The transfer stalled", "",
                      ClickAction::open_download_folder}},
        ReceivedCase{"stopped_before_any", {"", "/dl", 5, 0, 0, 0, "The transfer stalled"},
                     {"Receiving from the phone stopped: The transfer stalled", "", ClickAction::none}},
        ReceivedCase{"every_file_skipped", {"Ana", "/dl", 2, 0, 0, 0, std::nullopt},
                     {"Received 0 files from Ana", "", ClickAction::none}}),
    [](const ::testing::TestParamInfo<ReceivedCase>& row) { return std::string(row.param.what); });

}  // namespace
}  // namespace quillimar::engine
