#include "support/camera_pictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "core/qr/code_link.h"
#include "core/qrcode/qrcode.h"

namespace quillimar::testing {

namespace {

constexpr int picture_width = 1280;
constexpr int picture_height = 720;
constexpr double pi = std::numbers::pi;

// A small xorshift generator. Unlike the distributions of the standard library, its results do not
// depend on which library is used, so a seed means the same picture on each platform.
class Random {
 public:
  // Xorshift never leaves a state of zero; the added constant gives seed 0 a usable start. The
  // multiplication moves neighbouring seeds far apart.
  explicit Random(std::uint32_t seed) : state_(seed * 2654435761u + 0x9E3779B9u) { next(); }
  std::uint32_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  // Uses the upper 24 bits, so the result runs from low up to but not including high. A draw in
  // the middle of uniform(4.5, 6.5) gives 5.5.
  double uniform(double low, double high) { return low + (high - low) * (next() >> 8) / double(1u << 24); }
  bool coin() { return (next() >> 16) & 1; }
  // Roughly normal, mean 0, deviation 1.
  double normal() { return (uniform(-1, 1) + uniform(-1, 1) + uniform(-1, 1)) * 1.0; }

 private:
  std::uint32_t state_;
};

// Everything the picture is made from; troubles only change these.
struct Scene {
  // Image pixels per code module at the centre of the code.
  double module_pixels = 5;
  double rotation = 0;  // radians
  // The change in perspective divisor across one code width. With 0.12, a point half a code from
  // the centre is divided by 1.06.
  double tilt_x = 0, tilt_y = 0;  // perspective, per code side
  double centre_x = 640, centre_y = 360;
  double ink = 35, paper = 215;  // screen brightness of dark and light modules
  bool dark_mode = false;
  double moire = 0;  // depth of the screen's bands
  double side_light = 0;  // how much darker the far side of the picture is
  double glare = 0;  // brightness added at the glare's centre
  int blur_passes = 1;
  // Number of samples averaged along the shake line; 0 and 1 leave the picture sharp.
  int shake_pixels = 0;
  double shake_angle = 0;
  double noise = 3;
  int jpeg_quality = 0;  // 0: not compressed
  bool mirrored = false;
};

// Draws a mild random pose first, then lets the trouble override the fields it is about. The
// tables below have four entries and are indexed with level - 1, so level must be 1 to 4;
// camera_picture checks it before calling.
Scene scene_for(Trouble trouble, int level, Random& random) {
  Scene s;
  s.module_pixels = random.uniform(4.5, 6.5);
  s.rotation = random.uniform(-8, 8) * pi / 180;
  s.tilt_x = random.uniform(-0.05, 0.05);
  s.tilt_y = random.uniform(-0.05, 0.05);
  s.centre_x = random.uniform(0.35, 0.65) * picture_width;
  s.centre_y = random.uniform(0.4, 0.6) * picture_height;
  const double l = level;
  // Drawn for every trouble, even those that ignore it, so the number of draws before the switch
  // is the same for all.
  const double sign = random.coin() ? 1 : -1;
  switch (trouble) {
    case Trouble::tilt:
      // At level 4 this is 0.48, so the divisor runs from 0.76 at one edge of the code to 1.24 at
      // the opposite one.
      s.tilt_y = sign * 0.12 * l;
      s.tilt_x = random.uniform(-0.05, 0.05) * l;
      break;
    case Trouble::rotation:
      s.rotation = std::array{20.0, 45.0, 100.0, 215.0}[level - 1] * sign * pi / 180 + random.uniform(-5, 5) * pi / 180;
      break;
    case Trouble::blur:
      s.blur_passes = std::array{3, 5, 8, 11}[level - 1];
      break;
    case Trouble::shake:
      s.shake_pixels = 2 + 2 * level;
      s.shake_angle = random.uniform(0, pi);
      break;
    case Trouble::noise:
      s.noise = 6.0 * l + 2;
      break;
    case Trouble::low_contrast:
      s.paper = random.uniform(150, 200);
      // Ink is derived from the drawn paper value, so the contrast is exactly the table's: at
      // level 4, paper 150 gives ink 130.
      s.ink = s.paper - std::array{70.0, 45.0, 30.0, 20.0}[level - 1];
      break;
    case Trouble::uneven_light:
      s.side_light = 0.18 * l;
      s.glare = 35.0 * l;
      break;
    case Trouble::jpeg:
      s.jpeg_quality = std::array{60, 40, 25, 15}[level - 1];
      break;
    case Trouble::small_code:
      s.module_pixels = std::array{3.0, 2.6, 2.3, 2.0}[level - 1];
      break;
    case Trouble::moire:
      s.moire = 0.1 * l;
      break;
    case Trouble::dark_mode:
      s.dark_mode = true;
      // The levels build on each other: level 4 keeps the rotation of level 2 and the noise and
      // blur of level 3.
      if (level >= 2) s.rotation = sign * random.uniform(15, 40) * pi / 180;
      if (level >= 3) {
        s.noise = 10;
        s.blur_passes = 3;
      }
      if (level >= 4) {
        s.module_pixels = 3.5;
        s.ink = 60;
        s.paper = 190;
      }
      break;
    case Trouble::mirrored:
      s.mirrored = true;
      // Adds 0, 15, 30 or 45 degrees to the mild rotation drawn above, which stays within 8
      // degrees.
      s.rotation = sign * 15.0 * (l - 1) * pi / 180 + s.rotation;
      break;
    case Trouble::all_at_once:
      s.tilt_y = sign * 0.05 * l;
      s.rotation = random.uniform(-30, 30) * l * pi / 180;
      s.blur_passes = 1 + level;
      s.shake_pixels = level;
      s.shake_angle = random.uniform(0, pi);
      s.noise = 3.0 * l + 2;
      // Paper and ink close in on each other: 205 and 50 at level 1, 175 and 95 at level 4.
      s.paper = 215 - 10 * l;
      s.ink = 35 + 15 * l;
      s.side_light = 0.08 * l;
      s.glare = 12 * l;
      s.jpeg_quality = 80 - 12 * level;
      // Taken off the size drawn at the start, so level 4 leaves between 2.9 and 4.9 pixels per
      // module.
      s.module_pixels -= 0.4 * l;
      s.moire = 0.04 * l;
      s.dark_mode = random.coin();
      s.mirrored = random.coin();
      break;
  }
  return s;
}

using Grey = std::vector<float>;

// Rows follow one another without padding. There is no bounds check, so callers clip or clamp
// their coordinates first.
float& at(Grey& grey, int x, int y) {
  return grey[static_cast<std::size_t>(y) * picture_width + static_cast<std::size_t>(x)];
}

// A desk with papers, mugs and cables: shapes that a reader may take for code parts.
Grey cluttered_desk(Random& random) {
  Grey grey(static_cast<std::size_t>(picture_width) * picture_height);
  // Separate declarators are evaluated from left to right, which fixes the order of the draws. As
  // arguments of one function call they would have no fixed order.
  const double base = random.uniform(80, 150), slope_x = random.uniform(-50, 50), slope_y = random.uniform(-40, 40);
  for (int y = 0; y < picture_height; ++y)
    for (int x = 0; x < picture_width; ++x)
      at(grey, x, y) = static_cast<float>(base + slope_x * x / picture_width + slope_y * y / picture_height);
  for (int i = 0; i < 40; ++i) {
    const int w = static_cast<int>(random.uniform(10, 260)), h = static_cast<int>(random.uniform(10, 200));
    const int left = static_cast<int>(random.uniform(-50, picture_width)), top = static_cast<int>(random.uniform(-50, picture_height));
    const auto value = static_cast<float>(random.uniform(10, 245));
    const bool round = random.coin();
    // Shapes may start up to 50 pixels outside the picture and may stick out at the right or
    // bottom, so the loops are cut to the picture.
    for (int y = std::max(0, top); y < std::min(picture_height, top + h); ++y)
      for (int x = std::max(0, left); x < std::min(picture_width, left + w); ++x) {
        // Distances are scaled so that 1 is the edge of the box. The test below then cuts out an
        // ellipse that touches all four sides.
        const double dx = (x - left - w / 2.0) / (w / 2.0), dy = (y - top - h / 2.0) / (h / 2.0);
        if (!round || dx * dx + dy * dy <= 1) at(grey, x, y) = value;
      }
  }
  // Lines of print on papers.
  for (int i = 0; i < 60; ++i) {
    // No clipping is needed here: left is below 1080 and length below 200, and y + 1 stays under
    // 720.
    const int left = static_cast<int>(random.uniform(0, picture_width - 200)), y = static_cast<int>(random.uniform(0, picture_height - 3));
    const int length = static_cast<int>(random.uniform(40, 200));
    // Cells of five pixels, with one in seven left blank, look like words of 30 pixels with gaps
    // of 5. Adding i shifts the gaps from line to line.
    for (int x = left; x < left + length; ++x)
      if ((x / 5 + i) % 7 != 0) at(grey, x, y) = at(grey, x, y + 1) = 30;
  }
  return grey;
}

// The phone lying in the picture: body, lit screen and the code on it.
void draw_phone(Grey& grey, const scan::Frame& code, const Scene& s, Random& random) {
  const double n = code.width;  // modules across, the code's own border included
  const double half = n / 2, screen_margin = 2, body_margin = 3.5;
  // All lengths are in modules, so the phone grows with its code. For n = 33 the screen runs from
  // -35 to 48.2 down the phone.
  const double screen_top = -half - screen_margin - 0.5 * n, screen_bottom = half + screen_margin + 0.9 * n;
  const double c = std::cos(s.rotation), sn = std::sin(s.rotation);
  const double screen = s.dark_mode ? 18 : s.paper, light = s.dark_mode ? s.paper : s.paper,
               dark = s.dark_mode ? 18 : s.ink;
  const double moire_angle = random.uniform(0, pi), moire_period = random.uniform(25, 60);
  // Phone-plane position of an image point, in modules from the code's centre.
  auto plane = [&](double x, double y, double& u, double& v) {
    // Works backwards from the image to the phone: undo the shift, the rotation and the scale,
    // then divide by the perspective term. Asking each image point for its place leaves no holes,
    // as drawing module by module could.
    const double px = x - s.centre_x, py = y - s.centre_y;
    double rx = (c * px + sn * py) / s.module_pixels, ry = (-sn * px + c * py) / s.module_pixels;
    const double w = 1.0 + (s.tilt_x * rx + s.tilt_y * ry) / n;
    u = rx / w;
    v = ry / w;
  };
  auto shade = [&](double x, double y) -> std::optional<double> {
    double u, v;
    plane(x, y, u, v);
    // No value means the point misses the phone and the desk stays visible there.
    if (std::abs(u) > half + screen_margin + body_margin || v < screen_top - body_margin ||
        v > screen_bottom + body_margin)
      return std::nullopt;
    if (std::abs(u) > half + screen_margin || v < screen_top || v > screen_bottom) return 22.0;  // the body
    double value = screen;
    // Adding half moves the origin to the corner of the code. The floor matters left of and above
    // it: a plain cast would turn -0.3 into 0 and widen the first column.
    const int iu = static_cast<int>(std::floor(u + half)), iv = static_cast<int>(std::floor(v + half));
    if (iu >= 0 && iv >= 0 && iu < code.width && iv < code.height) {
      const bool ink = code.bgra[(static_cast<std::size_t>(iv) * static_cast<std::size_t>(code.width) +
                                  static_cast<std::size_t>(iu)) * 4] < 128;
      // In dark mode the code is inverted: its dark modules shine at paper brightness, and the
      // others stay at 18 like the screen around them.
      value = s.dark_mode ? (ink ? light : dark) : (ink ? s.ink : s.paper);
    } else if (!s.dark_mode) {
      value = s.paper;
    }
    // A wave of 25 to 60 pixels is multiplied by a fine one of 2.2 pixels. The brightness changes
    // by at most the share given in moire.
    if (s.moire > 0)
      value *= 1 + s.moire * std::sin(2 * pi * (x * std::cos(moire_angle) + y * std::sin(moire_angle)) / moire_period) *
                       std::sin(2 * pi * x / 2.2);
    return value;
  };
  auto far_off = [&](double x, double y) {
    double u, v;
    plane(x, y, u, v);
    // One module more than the body reaches, because only the pixel's centre is tested here while
    // shade samples a quarter pixel to each side of it.
    const double reach = half + screen_margin + body_margin + 1;
    return std::abs(u) > reach || v < screen_top - body_margin - 1 || v > screen_bottom + body_margin + 1;
  };
  for (int y = 0; y < picture_height; ++y)
    for (int x = 0; x < picture_width; ++x) {
      if (far_off(x + 0.5, y + 0.5)) continue;
      double sum = 0;
      int hits = 0;
      for (int sy = 0; sy < 2; ++sy)
        for (int sx = 0; sx < 2; ++sx)
          if (const auto value = shade(x + 0.25 + 0.5 * sx, y + 0.25 + 0.5 * sy)) {
            sum += *value;
            ++hits;
          }
      // Samples that missed the phone count as desk, which smooths the outline. Three hits of 22
      // on a desk of 100 give (66 + 100) / 4 = 41.5.
      if (hits > 0) at(grey, x, y) = static_cast<float>((sum + at(grey, x, y) * static_cast<float>(4 - hits)) / 4);
    }
}

void light(Grey& grey, const Scene& s, Random& random) {
  // Returns before drawing any number, so pictures without this trouble leave the generator as it
  // was.
  if (s.side_light == 0 && s.glare == 0) return;
  const double angle = random.uniform(0, 2 * pi);
  const double gx = s.centre_x + random.uniform(-60, 60), gy = s.centre_y + random.uniform(-60, 60);
  const double radius = random.uniform(50, 110);
  for (int y = 0; y < picture_height; ++y)
    for (int x = 0; x < picture_width; ++x) {
      // The picture's diagonal is about 1469 pixels, so dividing by 1470 keeps this between 0 and
      // 1 in whatever direction the light falls.
      const double across = 0.5 + ((x - 640) * std::cos(angle) + (y - 360) * std::sin(angle)) / 1470.0;
      const double d2 = ((x - gx) * (x - gx) + (y - gy) * (y - gy)) / (radius * radius);
      auto& value = at(grey, x, y);
      // The shade scales what is there and the glare is added on top, so glare also lifts dark
      // modules. Values may pass 255 here; they are clipped later.
      value = static_cast<float>(value * (1 - s.side_light * across) + s.glare * std::exp(-d2));
    }
}

void box_blur(Grey& grey, int passes) {
  // Each pass averages along the rows into next, then down the columns back into grey, which
  // together is a 3 by 3 box. Border pixels are repeated outwards. The spread grows with the
  // square root of the passes: 11 give a deviation of about 2.7 pixels.
  Grey next(grey.size());
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < picture_height; ++y)
      for (int x = 0; x < picture_width; ++x)
        at(next, x, y) = (at(grey, std::max(0, x - 1), y) + at(grey, x, y) + at(grey, std::min(picture_width - 1, x + 1), y)) / 3;
    for (int y = 0; y < picture_height; ++y)
      for (int x = 0; x < picture_width; ++x)
        at(grey, x, y) = (at(next, x, std::max(0, y - 1)) + at(next, x, y) + at(next, x, std::min(picture_height - 1, y + 1))) / 3;
  }
}

// The camera moved during the exposure: the average along a short line.
void shake(Grey& grey, int length, double angle) {
  if (length <= 1) return;
  // Reads from a copy, since averaging pixels that are already smeared would drag the blur along
  // the scan.
  const Grey still = grey;
  const double dx = std::cos(angle), dy = std::sin(angle);
  for (int y = 0; y < picture_height; ++y)
    for (int x = 0; x < picture_width; ++x) {
      float sum = 0;
      for (int k = 0; k < length; ++k) {
        // Offsets are centred on the pixel so that the picture doesn't shift: a length of 4 uses
        // -1.5, -0.5, 0.5 and 1.5.
        const double t = k - (length - 1) / 2.0;
        const int sx = std::clamp(static_cast<int>(std::lround(x + t * dx)), 0, picture_width - 1);
        const int sy = std::clamp(static_cast<int>(std::lround(y + t * dy)), 0, picture_height - 1);
        sum += still[static_cast<std::size_t>(sy) * picture_width + static_cast<std::size_t>(sx)];
      }
      at(grey, x, y) = sum / static_cast<float>(length);
    }
}

void mirror(Grey& grey) {
  // Flips the whole picture, desk included, as a mirrored camera image would be.
  for (int y = 0; y < picture_height; ++y)
    std::reverse(grey.begin() + static_cast<std::ptrdiff_t>(y) * picture_width,
                 grey.begin() + static_cast<std::ptrdiff_t>(y + 1) * picture_width);
}

void add_noise(Grey& grey, double deviation, Random& random) {
  for (auto& value : grey) value += static_cast<float>(deviation * random.normal() / 1.0);
}

// 8x8 blocks through a DCT with the usual luminance table scaled for `quality`.
void jpeg_blocks(Grey& grey, int quality) {
  static constexpr std::array<int, 64> table = {
      16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,  14, 13, 16, 24, 40,  57,
      69, 56, 14, 17, 22,  29,  51,  87,  80, 62, 18, 22, 37,  56,  68,  109, 103, 77, 24, 35, 55, 64,
      81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
  // Quality 25 doubles the table (200 percent) and 60 shrinks it to 80 percent. Quality must not
  // be 0, which camera_picture uses for "no compression" and so never passes on.
  const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
  // The factors for k == 0 and the rest make the transform orthonormal, so the same table serves
  // both the way there and the way back.
  std::array<double, 64> cosines{};
  for (int k = 0; k < 8; ++k)
    for (int i = 0; i < 8; ++i)
      cosines[static_cast<std::size_t>(k * 8 + i)] =
          (k == 0 ? std::sqrt(0.125) : 0.5) * std::cos((2 * i + 1) * k * pi / 16);
  auto cosine = [&](int k, int i) { return cosines[static_cast<std::size_t>(k * 8 + i)]; };
  // Both sides of the picture are multiples of 8, so the blocks cover it completely.
  for (int by = 0; by + 8 <= picture_height; by += 8)
    for (int bx = 0; bx + 8 <= picture_width; bx += 8) {
      std::array<double, 64> block{}, rows{};
      for (int y = 0; y < 8; ++y)
        for (int k = 0; k < 8; ++k) {
          double sum = 0;
          for (int x = 0; x < 8; ++x) sum += cosine(k, x) * (at(grey, bx + x, by + y) - 128);
          rows[static_cast<std::size_t>(y * 8 + k)] = sum;
        }
      for (int k = 0; k < 8; ++k)
        for (int j = 0; j < 8; ++j) {
          double sum = 0;
          for (int y = 0; y < 8; ++y) sum += cosine(j, y) * rows[static_cast<std::size_t>(y * 8 + k)];
          const double step = std::max(1, (table[static_cast<std::size_t>(j * 8 + k)] * scale + 50) / 100);
          // The rounding is where detail is lost. Table entry 16 at quality 25 gives a step of 32,
          // so a coefficient of 50 becomes 64 and one below 16 vanishes.
          block[static_cast<std::size_t>(j * 8 + k)] = std::round(sum / step) * step;
        }
      // The way back runs down the columns first and along the rows second, using rows again as
      // the store between the two.
      for (int y = 0; y < 8; ++y)
        for (int k = 0; k < 8; ++k) {
          double sum = 0;
          for (int j = 0; j < 8; ++j) sum += cosine(j, y) * block[static_cast<std::size_t>(j * 8 + k)];
          rows[static_cast<std::size_t>(y * 8 + k)] = sum;
        }
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
          double sum = 0;
          for (int k = 0; k < 8; ++k) sum += cosine(k, x) * rows[static_cast<std::size_t>(y * 8 + k)];
          at(grey, bx + x, by + y) = static_cast<float>(std::clamp(sum + 128, 0.0, 255.0));
        }
    }
}

scan::Frame as_frame(const Grey& grey) {
  scan::Frame out;
  out.width = picture_width;
  out.height = picture_height;
  out.bgra.resize(grey.size() * 4);
  for (std::size_t i = 0; i < grey.size(); ++i) {
    // Noise and glare can leave the byte range, and converting such a value to an unsigned byte
    // would be undefined.
    const double v = std::clamp(static_cast<double>(grey[i]), 0.0, 255.0);
    // A slight warm cast, as webcams have.
    out.bgra[i * 4 + 0] = static_cast<std::uint8_t>(v * 0.93);
    out.bgra[i * 4 + 1] = static_cast<std::uint8_t>(v);
    // Red is capped because the factor can pass the limit: 250 gives 260, stored as 255, while
    // blue drops to 232.
    out.bgra[i * 4 + 2] = static_cast<std::uint8_t>(std::min(255.0, v * 1.04));
    out.bgra[i * 4 + 3] = 255;
  }
  return out;
}

}  // namespace

std::string_view trouble_name(Trouble trouble) {
  // Indexed by the enum's value, so the order must match Trouble. A name too many fails to
  // compile, but a missing one leaves an empty name at the end.
  static constexpr std::array<std::string_view, trouble_count> names = {
      "tilt",      "rotation", "blur",  "shake",     "noise",    "low_contrast", "uneven_light",
      "jpeg",      "small_code", "moire", "dark_mode", "mirrored", "all_at_once"};
  return names[static_cast<std::size_t>(trouble)];
}

scan::Frame camera_picture(std::string_view text, Trouble trouble, int level, std::uint32_t seed) {
  if (level < 1 || level > trouble_levels) throw std::invalid_argument("no such level");
  const auto symbol = qrcode::encode(text);
  if (!symbol) throw std::invalid_argument("text does not fit a QR code");
  // The only source of chance in the picture: the same text, trouble, level and seed give the same
  // frame.
  Random random(seed * 131u + static_cast<std::uint32_t>(trouble) * 7u + static_cast<std::uint32_t>(level));
  const Scene scene = scene_for(trouble, level, random);
  Grey grey = cluttered_desk(random);
  draw_phone(grey, qrcode::render_image(*symbol), scene, random);
  light(grey, scene, random);
  box_blur(grey, scene.blur_passes);
  shake(grey, scene.shake_pixels, scene.shake_angle);
  if (scene.mirrored) mirror(grey);
  // Noise comes after blur and shake because they would average it away. JPEG loss follows, so
  // that the noise is compressed along with the picture.
  add_noise(grey, scene.noise, random);
  if (scene.jpeg_quality > 0) jpeg_blocks(grey, scene.jpeg_quality);
  return as_frame(grey);
}

std::vector<std::string> sample_code_links() {
  std::vector<std::string> links;
  const std::array<std::optional<std::string>, 4> names = {
      std::nullopt, std::string("PC"), std::string("Büro-Rechner von Jürgen Maßmann 2. Stock"),
      std::string("会議室のノートパソコン・三階の窓際にある共有端末です。今日も")};
  for (std::size_t i = 0; i < names.size(); ++i) {
    qr::CodeInfo info;
    info.network_name = "DIRECT-" + std::string(1, static_cast<char>('a' + i)) + "Q-Quillimar";
    info.passphrase = "k3Jd9fQz" + std::to_string(1000 + i * 37);
    info.code_secret = "00112233445566778899aabbccddeeff";
    info.port = static_cast<std::uint16_t>(47575 + i);
    info.name = names[i];
    info.made_by_pc = i % 2 == 0;
    links.push_back(qr::build_code_link(info));
  }
  return links;
}

std::vector<CameraShot> camera_set(int per_level) {
  const auto links = sample_code_links();
  std::vector<CameraShot> set;
  std::uint32_t seed = 1;
  // The seed runs on through all three loops, so no two shots share one, and it also picks the
  // link: seed 1 takes link 1, seed 4 link 0. Changing per_level renumbers the later shots and so
  // changes their pictures.
  for (int t = 0; t < trouble_count; ++t)
    for (int level = 1; level <= trouble_levels; ++level)
      for (int i = 0; i < per_level; ++i, ++seed)
        set.push_back({static_cast<Trouble>(t), level, seed, links[seed % links.size()]});
  return set;
}

// Shots are only descriptions and are painted on request, since a single frame takes 1280 * 720 *
// 4 = 3,686,400 bytes.
scan::Frame picture_of(const CameraShot& shot) {
  return camera_picture(shot.text, shot.trouble, shot.level, shot.seed);
}

}  // namespace quillimar::testing
