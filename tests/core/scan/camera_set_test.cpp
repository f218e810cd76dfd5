#include <gtest/gtest.h>

#include <array>
#include <string>

#include "core/scan/reader.h"
#include "support/camera_pictures.h"

namespace quillimar::scan {
namespace {

using testing::Trouble;

// Pictures read of each trouble when the reader last improved, as a picture file and by the
// camera within a second: a change that reads fewer fails here. The whole set (eight a level)
// where the build is optimised; under the sanitizers the first of each level, as slow there
// as the whole set elsewhere.
struct Floor {
  Trouble trouble;
  int of_whole_set;  // of 32
  int of_first_pictures;  // of 4
};
constexpr std::array floors = {
    Floor{Trouble::tilt, 29, 3},         Floor{Trouble::rotation, 32, 4},  Floor{Trouble::blur, 32, 4},
    Floor{Trouble::shake, 32, 4},        Floor{Trouble::noise, 32, 4},     Floor{Trouble::low_contrast, 32, 4},
    Floor{Trouble::uneven_light, 32, 4}, Floor{Trouble::jpeg, 32, 4},      Floor{Trouble::small_code, 31, 3},
    Floor{Trouble::moire, 32, 4},        Floor{Trouble::dark_mode, 32, 4}, Floor{Trouble::mirrored, 32, 4},
    Floor{Trouble::all_at_once, 27, 2},
};

#ifdef NDEBUG
constexpr bool whole_set = true;
#else
constexpr bool whole_set = false;
#endif

// Searched camera frames in about a second: one in three of a frame every 45 ms.
constexpr int frames_in_a_second = 8;

bool camera_reads(const Frame& frame, const std::string& text) {
  CameraSearch search;
  for (int frames = 0; frames < frames_in_a_second; ++frames)
    if (search.next(frame) == text) return true;
  return false;
}

TEST(CameraPictures, EachTroubleIsReadAtLeastAsOftenAsBefore) {
  std::array<int, testing::trouble_count> as_picture{}, by_camera{};
  for (const auto& shot : testing::camera_set(whole_set ? 8 : 1)) {
    const auto frame = testing::picture_of(shot);
    const auto trouble = static_cast<std::size_t>(shot.trouble);
    as_picture[trouble] += read_code_from_frame(frame) == shot.text;
    by_camera[trouble] += camera_reads(frame, shot.text);
  }
  for (const auto& floor : floors) {
    const auto trouble = static_cast<std::size_t>(floor.trouble);
    const int least = whole_set ? floor.of_whole_set : floor.of_first_pictures;
    EXPECT_GE(as_picture[trouble], least) << testing::trouble_name(floor.trouble);
    EXPECT_GE(by_camera[trouble], least) << testing::trouble_name(floor.trouble) << " by the camera";
  }
}

TEST(CameraPictures, TheCameraReadsAPlainPictureOnItsFirstFrame) {
  const auto link = testing::sample_code_links()[1];
  CameraSearch search;
  EXPECT_EQ(search.next(testing::camera_picture(link, Trouble::tilt, 1, 7)), link);
}

TEST(CameraPictures, TheCameraReadsADarkScreenOnItsFirstFrame) {
  const auto link = testing::sample_code_links()[2];
  CameraSearch search;
  EXPECT_EQ(search.next(testing::camera_picture(link, Trouble::dark_mode, 1, 3)), link);
}

TEST(CameraPictures, TheCameraIgnoresBrokenFrames) {
  CameraSearch search;
  EXPECT_EQ(search.next(Frame{}), std::nullopt);
  // A single black pixel has valid dimensions but no room for a symbol, and repeating it takes the
  // search past its first try.
  Frame dot{1, 1, {0, 0, 0, 255}};
  for (int frames = 0; frames < 12; ++frames) EXPECT_EQ(search.next(dot), std::nullopt);
}

}  // namespace
}  // namespace quillimar::scan
