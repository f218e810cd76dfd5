/*
 * Loads a picture file and reads the code in it.
 */
#include "cli/picture_code.h"

#include "cli/command.h"
#include "cli/say.h"
#include "core/scan/picture.h"
#include "core/scan/reader.h"
#include "core/text/utf16.h"

namespace quillimar::cli {

std::optional<std::string> code_in_picture(const std::string& path) {
  const auto frame = scan::load_picture(text::path_from_utf8(path));
  if (!frame) {
    complain("couldn't read " + path + " as a picture", exit_failed);
    return std::nullopt;
  }
  // An empty result is passed on after the complaint, so callers only need to give their exit
  // code.
  auto text = scan::read_code_from_frame(*frame);
  if (!text) complain("no code in " + path, exit_failed);
  return text;
}

}  // namespace quillimar::cli
