// One copy per user: what a second copy hands over arrives whole, whatever bytes its names
// hold; a socket a copy left behind is taken over; too long a message is not acted on.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>

#include <algorithm>
#include <cstring>

#include "linux/qt/hand_over_message.h"
#include "linux/qt/single_instance.h"
#include "support/temp_dir.h"

namespace quillimar::linux_qt {
namespace {

struct MessageCase {
  const char* name;
  std::string message;
  std::optional<std::vector<std::string>> arguments;
};

class HandOverMessage : public ::testing::TestWithParam<MessageCase> {};

TEST_P(HandOverMessage, ReadsAsTheArgumentsGiven) {
  EXPECT_EQ(read_hand_over_message(GetParam().message), GetParam().arguments);
}

using namespace std::string_literals;
INSTANTIATE_TEST_SUITE_P(
    Messages, HandOverMessage,
    ::testing::Values(
        MessageCase{"names_with_line_breaks", "/home/a/decoy\nsecret.txt\0quillimar://qr?s=x\0"s,
                    std::vector<std::string>{"/home/a/decoy\nsecret.txt", "quillimar://qr?s=x"}},
        MessageCase{"bytes_that_are_not_utf8", "/home/a/caf\xe9.txt\0"s, std::vector<std::string>{"/home/a/caf\xe9.txt"}},
        MessageCase{"nothing", "", std::vector<std::string>{}},
        MessageCase{"a_piece_cut_short_is_dropped", "/a\0/home/a/Downloads/x"s, std::vector<std::string>{"/a"}},
        MessageCase{"too_long", std::string(longest_hand_over + 1, 'a'), std::nullopt}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(HandOverMessage, IsWhatTheFirstCopyReads) {
  const std::vector<std::string> given{"/tmp/a b", "/tmp/x\ny", "quillimar://qr?s=DIRECT-ab-X"};
  EXPECT_EQ(read_hand_over_message(hand_over_message(given)), given);
}

bool spin_until(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  return done();
}

class TwoCopies : public ::testing::Test {
 protected:
  TwoCopies() { chmod(runtime.path().c_str(), 0700); }

  testing::TempDir runtime;
  std::filesystem::path socket = runtime.path() / "quillimar-desktop.socket";
  std::vector<std::vector<std::string>> arrived;
  SingleInstance first{socket, [this](std::vector<std::string> a) { arrived.push_back(std::move(a)); }};
  SingleInstance second{socket, [](std::vector<std::string>) {}};
};

TEST_F(TwoCopies, TheSecondHandsOverToTheFirst) {
  ASSERT_EQ(first.start({}), SingleInstance::Start::listening);
  const std::vector<std::string> given{"/home/a/decoy\nsecret.txt", "quillimar://qr?s=x"};
  EXPECT_EQ(second.start(given), SingleInstance::Start::handed_over);
  ASSERT_TRUE(spin_until([&] { return !arrived.empty(); }));
  EXPECT_EQ(arrived, std::vector<std::vector<std::string>>{given});
}

TEST_F(TwoCopies, ASocketLeftByACopyThatEndedIsTakenOver) {
  // A socket file nobody listens on, as a copy that was killed leaves it.
  const int left = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(left, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(left);
  EXPECT_EQ(first.start({}), SingleInstance::Start::listening);
  EXPECT_EQ(second.start({"/tmp/a"}), SingleInstance::Start::handed_over);
  ASSERT_TRUE(spin_until([&] { return !arrived.empty(); }));
}

TEST_F(TwoCopies, AMessageTooLongIsNotActedOn) {
  ASSERT_EQ(first.start({}), SingleInstance::Start::listening);
  // The second copy doesn't send what the first wouldn't take...
  EXPECT_EQ(second.start({std::string(longest_hand_over, 'a')}), SingleInstance::Start::hand_over_broke);
  // ...and the first takes none of a message that long from anyone.
  QLocalSocket raw;
  raw.connectToServer(QString::fromStdString(socket.string()));
  ASSERT_TRUE(raw.waitForConnected(1000));
  const std::string long_message = std::string(longest_hand_over, 'a') + std::string("\0/tmp/b\0", 8);
  raw.write(long_message.data(), static_cast<qint64>(long_message.size()));
  while (raw.bytesToWrite() > 0 && raw.waitForBytesWritten(1000)) QCoreApplication::processEvents();
  raw.disconnectFromServer();
  EXPECT_EQ(second.start({"/tmp/ok"}), SingleInstance::Start::handed_over);
  ASSERT_TRUE(spin_until([&] {
    return std::find(arrived.begin(), arrived.end(), std::vector<std::string>{"/tmp/ok"}) != arrived.end();
  }));
  // The refused hand-over reaches the first copy as a start with nothing to hand over.
  for (const auto& a : arrived) EXPECT_TRUE(a.empty() || a == std::vector<std::string>{"/tmp/ok"}) << a.size();
}

}  // namespace
}  // namespace quillimar::linux_qt
