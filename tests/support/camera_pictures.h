#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/scan/frame.h"

namespace quillimar::testing {

// What makes a webcam picture of a phone's code hard to read.
enum class Trouble {
  tilt,
  rotation,
  blur,
  shake,
  noise,
  low_contrast,
  uneven_light,
  jpeg,
  small_code,
  moire,
  dark_mode,
  mirrored,
  all_at_once,
};

inline constexpr int trouble_count = 13;
inline constexpr int trouble_levels = 4;  // 1 mild to 4 hard

std::string_view trouble_name(Trouble trouble);

// A 1280x720 picture of a phone on a cluttered desk showing `text` as a code, with
// `trouble` at `level`; the same seed gives the same picture.
scan::Frame camera_picture(std::string_view text, Trouble trouble, int level, std::uint32_t seed);

// The code links the program shows: short, 40-character and non-ASCII names.
std::vector<std::string> sample_code_links();

struct CameraShot {
  Trouble trouble;
  int level;
  std::uint32_t seed;
  std::string text;
};

// Every trouble at every level, `per_level` pictures each with the links taken in turn.
std::vector<CameraShot> camera_set(int per_level);

scan::Frame picture_of(const CameraShot& shot);

}  // namespace quillimar::testing
