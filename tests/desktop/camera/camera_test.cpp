#include <gtest/gtest.h>

#include <fstream>

#include "core/qrcode/qrcode.h"
#include "core/scan/picture.h"
#include "core/scan/reader.h"
#include "support/code_pictures.h"
#include "support/stepping_clock.h"
#include "support/temp_dir.h"
#include "fake_camera.h"

namespace quillimar::desktop::camera {
namespace {

using quillimar::testing::SteppingClock;

using testing::FakeCameraSystem;
using testing::FakeLog;
using testing::FakeScript;

scan::Frame code_frame(std::string_view text) {
  return quillimar::testing::enlarged(qrcode::render_image(*qrcode::encode(text)), 4, 20);
}

scan::Frame blank_frame() {
  scan::Frame f;
  f.width = 64;
  f.height = 48;
  f.bgra.assign(64 * 48 * 4, 200);
  return f;
}

class CameraRun : public ::testing::Test {
 protected:
  void run() {
    FakeCameraSystem system(script, log, *start.stop);
    CameraLoopTools tools;
    tools.clock = &clock;
    tools.describe = [](std::uint32_t h) { return "error " + std::to_string(h); };
    run_camera(system, start, tools);
    news = start.news->take_all();
  }
  std::vector<CameraNews> of_kind(NewsKind kind) const {
    std::vector<CameraNews> out;
    for (const auto& n : news)
      if (n.kind == kind) out.push_back(n);
    return out;
  }
  CameraEnding ending() const {
    const auto ended = of_kind(NewsKind::camera_ended);
    EXPECT_EQ(ended.size(), 1u);
    return ended.empty() ? CameraEnding{} : ended[0].ending;
  }

  FakeScript script;
  FakeLog log;
  CameraStart start;
  SteppingClock clock;
  std::vector<CameraNews> news;
};

TEST_F(CameraRun, SendsTheCountThenFramesAndStopsSilently) {
  script.cameras = Result<std::vector<CameraDevice>>::ok({{"a", false, false}, {"b", false, false}});
  for (int i = 0; i < 4; ++i) script.frames.push_back(blank_frame());
  run();
  ASSERT_GE(news.size(), 1u);
  EXPECT_EQ(news[0].kind, NewsKind::camera_count);
  EXPECT_EQ(news[0].camera_count, 2);
  EXPECT_EQ(of_kind(NewsKind::frame_ready).size(), 4u);
  EXPECT_TRUE(of_kind(NewsKind::camera_ended).empty());  // stopped by the flag: no news
  EXPECT_TRUE(log.stopped);
  EXPECT_FALSE(clock.sleeps.empty());
  for (auto d : clock.sleeps) EXPECT_EQ(d, std::chrono::milliseconds(45));
  const auto preview = start.preview->take();
  ASSERT_TRUE(preview.has_value());
  EXPECT_EQ(preview->width, 64);
}

TEST_F(CameraRun, CameraIndexWrapsAroundAndFrontCamerasComeFirst) {
  script.cameras = Result<std::vector<CameraDevice>>::ok(
      {{"rear", true, false}, {"usb", false, false}, {"front", true, true}});
  start.camera_index = 4;  // 4 mod 3 = 1: the second after sorting
  run();
  ASSERT_EQ(log.opens.size(), 1u);
  EXPECT_EQ(log.opens[0].first, "rear");
  EXPECT_EQ(front_cameras_first({{"rear", true, false}, {"usb", false, false}, {"front", true, true}})[0].id, "front");
}

TEST_F(CameraRun, BusyInExclusiveModeOpensSharedReadOnly) {
  script.open_errors[SharingMode::exclusive_control] = 0xC00DABE4u;
  script.frames.push_back(blank_frame());
  run();
  ASSERT_EQ(log.opens.size(), 2u);
  EXPECT_EQ(log.opens[0].second, SharingMode::exclusive_control);
  EXPECT_EQ(log.opens[1].second, SharingMode::shared_read_only);
  EXPECT_EQ(of_kind(NewsKind::frame_ready).size(), 1u);
  EXPECT_TRUE(of_kind(NewsKind::camera_ended).empty());
}

TEST_F(CameraRun, BlockedEndsAtOnceWithoutASharedTry) {
  script.open_errors[SharingMode::exclusive_control] = 0x80070005u;
  run();
  EXPECT_EQ(log.opens.size(), 1u);
  EXPECT_EQ(ending().outcome, Outcome::blocked);
}

TEST_F(CameraRun, TheSecondFailureDecides) {
  script.open_errors[SharingMode::exclusive_control] = 0x80004005u;
  script.open_errors[SharingMode::shared_read_only] = 0x800700AAu;
  run();
  EXPECT_EQ(log.opens.size(), 2u);
  EXPECT_EQ(ending().outcome, Outcome::in_use);
}

TEST_F(CameraRun, NoCamerasOrNoColourSourceMeanNoCamera) {
  script.cameras = Result<std::vector<CameraDevice>>::ok({});
  run();
  EXPECT_EQ(ending().outcome, Outcome::no_camera);
  EXPECT_TRUE(of_kind(NewsKind::camera_count).empty());

  news.clear();
  script = FakeScript{};
  script.colour_source = Result<bool>::ok(false);
  run();
  EXPECT_EQ(ending().outcome, Outcome::no_camera);
}

TEST_F(CameraRun, EnumerationFailureIsClassified) {
  script.cameras = Result<std::vector<CameraDevice>>::failed(0x80070057u);
  run();
  EXPECT_EQ(ending(), (CameraEnding{Outcome::failed, "error " + std::to_string(0x80070057u)}));
}

TEST_F(CameraRun, WithoutTheCameraClassesThereIsNoCamera) {
  for (std::uint32_t missing : camera_classes_missing) {
    news.clear();
    script = FakeScript{};
    script.cameras = Result<std::vector<CameraDevice>>::failed(missing);
    run();
    EXPECT_EQ(ending().outcome, Outcome::no_camera) << missing;
  }
}

TEST_F(CameraRun, ReaderStartStatuses) {
  script.start_status = Result<int>::ok(start_status_exclusive_control_not_available);
  run();
  EXPECT_EQ(ending().outcome, Outcome::in_use);

  script = FakeScript{};
  script.start_status = Result<int>::ok(2);
  run();
  EXPECT_EQ(ending(), (CameraEnding{Outcome::failed, "the camera didn't start (2)"}));
}

TEST_F(CameraRun, FailureWhileRunningEndsWithItsOutcomeAndReleasesTheCamera) {
  script.frames.push_back(blank_frame());
  script.error_after_frames = 0xC00D3704u;
  run();
  EXPECT_EQ(ending().outcome, Outcome::in_use);
  EXPECT_TRUE(log.stopped);
}

TEST_F(CameraRun, PicksTheWidestFormatUpTo1280) {
  script.formats = {{640, 480}, {1920, 1080}, {1280, 720}, {1280, 960}, {320, 240}};
  run();
  EXPECT_EQ(log.format_set, std::optional<std::size_t>(2));
  EXPECT_EQ(pick_format({{1920, 1080}}), std::nullopt);
}

TEST_F(CameraRun, SearchesEveryThirdFrameAndSendsEachCodeOnce) {
  const auto first = code_frame("FIRST CODE");
  const auto second = code_frame("SECOND CODE");
  // Frames 1..12; searched: 3, 6, 9, 12. Missing frames are not counted.
  script.frames = {first, first, first, std::nullopt, first, first, first, second, second, second, first, first, first};
  int searched = 0;
  FakeCameraSystem system(script, log, *start.stop);
  CameraLoopTools tools;
  SteppingClock quick;
  tools.clock = &quick;
  tools.read_code = [&](const scan::Frame& f) {
    ++searched;
    return scan::read_code_from_frame(f);
  };
  run_camera(system, start, tools);
  news = start.news->take_all();
  std::vector<std::string> codes;
  for (const auto& n : of_kind(NewsKind::code_text)) codes.push_back(*n.text);
  EXPECT_EQ(codes, (std::vector<std::string>{"FIRST CODE", "SECOND CODE", "FIRST CODE"}));
  EXPECT_EQ(searched, 4);
  EXPECT_EQ(of_kind(NewsKind::frame_ready).size(), 12u);
}

TEST(CameraErrors, ClassificationTable) {
  const DescribeError describe = [](std::uint32_t h) { return "described " + std::to_string(h); };
  EXPECT_EQ(classify_camera_error(0x80070005u, describe).outcome, Outcome::blocked);
  EXPECT_EQ(classify_camera_error(0x800700AAu, describe).outcome, Outcome::in_use);
  EXPECT_EQ(classify_camera_error(0xC00D3704u, describe).outcome, Outcome::in_use);
  EXPECT_EQ(classify_camera_error(0xC00DABE4u, describe).outcome, Outcome::in_use);
  EXPECT_EQ(classify_camera_error(0xC00DABE0u, describe).outcome, Outcome::no_camera);
  EXPECT_EQ(classify_camera_error(0x80004005u, describe),
            (CameraEnding{Outcome::failed, "described " + std::to_string(0x80004005u)}));
}

TEST(PictureReader, SendsOneItemWithTheTextOrNone) {
  NewsQueue queue;
  run_picture_reader("code.png", queue, [](const std::filesystem::path&) { return code_frame("PICTURE"); });
  run_picture_reader("missing.png", queue, [](const std::filesystem::path&) { return std::nullopt; });
  run_picture_reader("blank.png", queue, [](const std::filesystem::path&) { return blank_frame(); });
  const auto items = queue.take_all();
  ASSERT_EQ(items.size(), 3u);
  for (const auto& item : items) EXPECT_EQ(item.kind, NewsKind::picture_read);
  EXPECT_EQ(items[0].text, std::optional<std::string>("PICTURE"));
  EXPECT_EQ(items[1].text, std::nullopt);
  EXPECT_EQ(items[2].text, std::nullopt);
}

TEST(PictureReader, ReadsAPictureFile) {
  quillimar::testing::TempDir dir;
  const auto path = dir.path() / "code.bmp";
  const auto bytes = scan::bmp_file(code_frame("FROM A FILE"));
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  NewsQueue queue;
  run_picture_reader(path, queue);
  run_picture_reader(dir.path() / "missing.png", queue);
  const auto items = queue.take_all();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].text, std::optional<std::string>("FROM A FILE"));
  EXPECT_EQ(items[1].kind, NewsKind::picture_read);
  EXPECT_EQ(items[1].text, std::nullopt);
}

TEST(NewsQueue, WakesAfterEachItemAndKeepsOrder) {
  int wakes = 0;
  NewsQueue queue([&] { ++wakes; });
  queue.push({NewsKind::camera_count, std::nullopt, 2, {}});
  queue.push({NewsKind::frame_ready, std::nullopt, 0, {}});
  EXPECT_EQ(wakes, 2);
  const auto items = queue.take_all();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].kind, NewsKind::camera_count);
  EXPECT_TRUE(queue.take_all().empty());
}

}  // namespace
}  // namespace quillimar::desktop::camera
