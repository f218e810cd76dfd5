// Writes one generated webcam picture of a code as a BMP file, to look at or to scan:
// camera_picture OUT.bmp TROUBLE LEVEL SEED [TEXT]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/scan/picture.h"
#include "support/camera_pictures.h"

int main(int argc, char** argv) {
  using namespace quillimar::testing;
  if (argc < 5) {
    std::fprintf(stderr, "usage: camera_picture OUT.bmp TROUBLE LEVEL SEED [TEXT]\n");
    return 2;
  }
  const std::string wanted = argv[2];
  for (int t = 0; t < trouble_count; ++t) {
    const auto trouble = static_cast<Trouble>(t);
    if (trouble_name(trouble) != wanted) continue;
    const std::string text = argc > 5 ? argv[5] : sample_code_links().front();
    const auto frame = camera_picture(text, trouble, std::atoi(argv[3]), static_cast<std::uint32_t>(std::atoi(argv[4])));
    const auto file = quillimar::scan::bmp_file(frame);
    std::ofstream(argv[1], std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                   static_cast<std::streamsize>(file.size()));
    return 0;
  }
  std::fprintf(stderr, "no such trouble: %s\n", argv[2]);
  return 2;
}
