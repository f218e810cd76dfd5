/*
 * Runs the log file class in a temporary folder with a fixed clock, so whole lines can be compared
 * exactly. Each log opened on the folder stands for a new run of the program; what carries over
 * between runs is the files: the log, the rotated log, the salt and the marker that names are
 * hidden. Several tests write these files first to set up the state a run would find.
 */
#include "app/log/log_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "core/crypto/crypto.h"
#include "support/temp_dir.h"

namespace quillimar::app {
namespace {

namespace fs = std::filesystem;

// The small values show the padding: 42 milliseconds must come out as "042".
const sys::LocalTime fixed_time{2026, 3, 9, 7, 5, 3, 42};

class LogFolder : public ::testing::Test {
 protected:
  // Each call makes a separate LogFile on the same folder, with nothing shared in memory. The
  // limit can be lowered so that rotation needs little text.
  std::unique_ptr<LogFile> open_log(std::uintmax_t rotate_above = log_rotate_above) {
    LogFile::Options options;
    options.clock = [] { return fixed_time; };
    options.rotate_above = rotate_above;
    return std::make_unique<LogFile>([folder = dir.path()] { return folder; }, options);
  }
  fs::path file(std::string_view name) { return dir.path() / name; }
  // A missing file reads as empty text too, so a test that must tell the two apart has to check
  // for existence.
  std::string read(std::string_view name) {
    std::ifstream in(file(name), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void write(std::string_view name, std::string_view text) {
    std::ofstream(file(name), std::ios::binary) << text;
  }

  testing::TempDir dir;
};

TEST(Timestamp, ZeroPaddedLocalTime) {
  EXPECT_EQ(format_timestamp(fixed_time), "2026-03-09 07:05:03.042");
  // A year of three digits is padded to four.
  EXPECT_EQ(format_timestamp({987, 12, 31, 23, 59, 59, 999}), "0987-12-31 23:59:59.999");
}

TEST_F(LogFolder, WritesTimestampedHiddenLines) {
  auto log = open_log();
  log->write_line("Saved C:\\Users\\ann\\a.txt");
  // Each line break character becomes one space, so the final "\r\n" leaves two at the end and the
  // entry stays on one line.
  log->write_line("two\nlines\r\n");
  // The salt is random, so the expected text is built with the one the log has just saved: 32
  // digits for 16 bytes.
  const std::string salt_hex = read(salt_file_name);
  ASSERT_EQ(salt_hex.size(), 32u);
  const auto salt = *crypto::unhex(salt_hex);
  EXPECT_EQ(read(log_file_name), "2026-03-09 07:05:03.042 Saved " +
                                     anon::hide_names_in_text(salt, "C:\\Users\\ann\\a.txt") +
                                     "\n2026-03-09 07:05:03.042 two lines  \n");
  EXPECT_EQ(log->path(), file(log_file_name));
}

TEST_F(LogFolder, SaltIsKeptAcrossRunsUntilDeleted) {
  // The log is destroyed when the lambda returns, so the next call must get its salt from the
  // file.
  const auto code_in_new_run = [&] {
    const auto log = open_log();
    return anon::name_code(log->salt(), "IMG_0001.JPG");
  };
  const std::string first = code_in_new_run();
  EXPECT_EQ(code_in_new_run(), first);
  fs::remove(file(salt_file_name));
  // A new salt gives the same file name another code, so lines from before and after cannot be
  // matched.
  EXPECT_NE(code_in_new_run(), first);
}

TEST_F(LogFolder, SaltFileIsReadTrimmedAndReplacedWhenTooShort) {
  const std::string hex16 = "000102030405060708090a0b0c0d0e0f";
  // White space on both sides must not make a good salt look damaged.
  write(salt_file_name, " \n" + hex16 + "\r\n");
  EXPECT_EQ(crypto::hex(open_log()->salt()), hex16);  // the log lives to the end of the statement

  write(salt_file_name, "0102030405060708090A0B0C0D0E0F101112");  // 18 bytes, upper case
  // A salt longer than 16 bytes is kept whole, not cut or replaced.
  EXPECT_EQ(crypto::hex(open_log()->salt()), "0102030405060708090a0b0c0d0e0f101112");

  // 30 digits are 15 bytes, one too few; then a pair that is not hexadecimal; then an empty file.
  // Each gets a new salt, which must also reach the file or the next run would use another.
  for (std::string_view bad : {"000102030405060708090a0b0c0d0e", "zz0102030405060708090a0b0c0d0e0f", ""}) {
    write(salt_file_name, bad);
    const auto log = open_log();
    EXPECT_EQ(log->salt().size(), salt_size) << bad;
    EXPECT_EQ(read(salt_file_name), crypto::hex(log->salt())) << bad;
  }
}

TEST_F(LogFolder, RotatesBeforeTheLineThatFollowsAFullFile) {
  // Without the marker the log would count this as a first run and empty the prepared file, and
  // nothing would be left to rotate.
  write(names_hidden_file_name, names_hidden_text);
  write(log_file_name, std::string(2'000'000, 'x'));
  auto log = open_log();
  log->write_line("still here");
  EXPECT_FALSE(fs::exists(file(old_log_file_name))) << "exactly the limit is not above it";

  // One byte above the limit. The log is already open, so it has to notice the size at the next
  // line; the old file then takes everything and the new one starts with that line.
  write(log_file_name, std::string(2'000'001, 'x'));
  log->write_line("fresh");
  EXPECT_EQ(fs::file_size(file(old_log_file_name)), 2'000'001u);
  EXPECT_EQ(read(log_file_name), "2026-03-09 07:05:03.042 fresh\n");
}

TEST_F(LogFolder, FirstRunEmptiesOldLogsOnce) {
  // No marker exists yet, so these logs may hold plain names and both must be emptied.
  write(log_file_name, "named C:\\secret\\file.txt\n");
  write(old_log_file_name, "older\n");
  open_log()->write_line("first");
  EXPECT_EQ(read(log_file_name), "2026-03-09 07:05:03.042 first\n");
  EXPECT_EQ(read(old_log_file_name), "");
  EXPECT_EQ(read(names_hidden_file_name), names_hidden_text);

  // The marker is now there, so a second run adds to the log and leaves the rotated one alone.
  write(old_log_file_name, "kept\n");
  open_log()->write_line("second");
  EXPECT_EQ(read(log_file_name), "2026-03-09 07:05:03.042 first\n2026-03-09 07:05:03.042 second\n");
  EXPECT_EQ(read(old_log_file_name), "kept\n");
}

TEST_F(LogFolder, MissingFolderLosesLinesQuietly) {
  // Neither the folder nor its parent exists. Writing must not throw or create them, and the salt
  // still has its full size though it cannot be saved.
  LogFile log([folder = dir.path() / "missing" / "deeper"] { return folder; });
  log.write_line("lost C:\\a\\b");
  EXPECT_EQ(log.salt().size(), salt_size);
  EXPECT_FALSE(fs::exists(dir.path() / "missing"));
}

TEST_F(LogFolder, ManyThreadsNeverInterleaveAndRotateBetweenLines) {
  constexpr int threads = 6;
  constexpr int lines_per_thread = 400;
  const std::string padding(90, 'p');
  // 2,400 lines of about 130 bytes make over 300,000, so a limit of 4,000 forces dozens of
  // rotations while the threads compete.
  auto log = open_log(4'000);
  std::vector<std::thread> writers;
  for (int t = 0; t < threads; ++t)
    writers.emplace_back([&, t] {
      for (int n = 0; n < lines_per_thread; ++n)
        log->write_line("worker " + std::to_string(t) + " line " + std::to_string(n) + " " + padding);
    });
  for (auto& writer : writers) writer.join();

  const std::regex whole_line("2026-03-09 07:05:03\\.042 worker [0-9] line [0-9]+ p{90}");
  // Earlier files have been replaced by later rotations, so only the last two are left to check
  // and the lines are not counted.
  for (auto name : {log_file_name, old_log_file_name}) {
    const std::string text = read(name);
    ASSERT_FALSE(text.empty()) << name;
    EXPECT_EQ(text.back(), '\n') << name;
    // The size is checked before a line is written, so a file may pass the limit by one line; 200
    // leaves room for that.
    EXPECT_LE(text.size(), 4'000u + 200u) << name;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
      EXPECT_TRUE(std::regex_match(line, whole_line)) << name << ": " << line;
  }
}

TEST_F(LogFolder, RealisticLinesNameNoFileFolderOrNetwork) {
  // Paths with spaces, in quotes, with either kind of slash, on a network share, under "~" and in
  // a file URL, each inside an ordinary sentence.
  const std::vector<std::string_view> lines = {
      "Receiving 3 files into C:\\Users\\Marta Kowalska\\Downloads\\.quillimar-incoming\\batch-7",
      "Could not rename \"C:\\Users\\Marta Kowalska\\Downloads\\Tax return 2025.pdf\": access denied.",
      "Saved /home/marta/Downloads/Holiday Album/beach.jpg (2.1 MB)",
      "Free space of '/home/marta/Downloads': 1.2 GB",
      "Opened \\\\nas\\family\\photos\\xmas.png, D:\\Backups\\phone.zip and ~/Music/demo.flac.",
      "Shell open file:///home/marta/Downloads/beach.jpg failed",
  };
  auto log = open_log();
  for (auto line : lines) log->write_line(line);
  const std::string text = read(log_file_name);
  // Single words are looked for instead of whole paths, so a path hidden only up to its first
  // space, such as "Marta Kowalska", is still caught.
  for (std::string_view name : {"Marta", "marta", "Kowalska", "Tax return", "Holiday", "beach", "nas", "family",
                                "xmas", "Backups", "phone", "Music", "demo", "batch-7", "Downloads"})
    EXPECT_EQ(text.find(name), std::string::npos) << name << " in:\n" << text;
}

}  // namespace
}  // namespace quillimar::app
