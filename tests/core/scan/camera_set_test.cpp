/*
 * Holds the frame reader to a minimum success count on generated camera pictures, and checks
 * CameraSearch on single frames. A search is called once per frame and carries its progress
 * between calls, so a test reuses one object for its whole sequence.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "core/scan/reader.h"
#include "support/camera_pictures.h"

namespace quillimar::scan {
namespace {

using testing::Trouble;

// Pictures read of each trouble's four (one a level) when the reader last improved: a
// change that reads fewer fails here.
struct Floor {
  Trouble trouble;
  int read;
};
constexpr std::array floors = {
    Floor{Trouble::tilt, 4},         Floor{Trouble::rotation, 4},     Floor{Trouble::blur, 2},
    Floor{Trouble::shake, 3},        Floor{Trouble::noise, 4},        Floor{Trouble::low_contrast, 4},
    Floor{Trouble::uneven_light, 4}, Floor{Trouble::jpeg, 4},         Floor{Trouble::small_code, 1},
    Floor{Trouble::moire, 4},        Floor{Trouble::dark_mode, 3},    Floor{Trouble::mirrored, 4},
    Floor{Trouble::all_at_once, 1},
};

TEST(CameraPictures, EachTroubleIsReadAtLeastAsOftenAsBefore) {
  std::array<int, testing::trouble_count> read{};
  // A read counts only when the text matches exactly; a wrong result is no better than none.
  for (const auto& shot : testing::camera_set(1))
    if (read_code_from_frame(testing::picture_of(shot)) == shot.text) ++read[static_cast<std::size_t>(shot.trouble)];
  // The floors are minimums, so reading more pictures passes, and losses under one trouble cannot
  // be hidden by gains under another.
  for (const auto& floor : floors)
    EXPECT_GE(read[static_cast<std::size_t>(floor.trouble)], floor.read) << testing::trouble_name(floor.trouble);
}

TEST(CameraPictures, TheCameraReadsAPlainPictureOnItsFirstFrame) {
  const auto link = testing::sample_code_links()[1];
  CameraSearch search;
  EXPECT_EQ(search.next(testing::camera_picture(link, Trouble::tilt, 1, 7)), link);
}

TEST(CameraPictures, TheCameraReadsADarkScreenWithinItsRoundOfTries) {
  const auto link = testing::sample_code_links()[2];
  const auto frame = testing::camera_picture(link, Trouble::dark_mode, 1, 3);
  CameraSearch search;
  std::optional<std::string> text;
  // The same frame is offered up to twelve times, stopping at the first read.
  for (int frames = 0; frames < 12 && !text; ++frames) text = search.next(frame);
  EXPECT_EQ(text, link);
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
