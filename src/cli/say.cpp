/*
 * Writes text to the two console streams by its length, so a view needs no closing zero, and
 * flushes after each piece, so an unfinished line shows at once.
 */
#include "cli/say.h"

#include <cstdio>

namespace quillimar::cli {

namespace {
void write(std::FILE* to, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), to);
  std::fflush(to);
}
}  // namespace

void say(std::string_view line) {
  write(stdout, line);
  write(stdout, "\n");
}

int complain(std::string_view message, int exit_code) {
  write(stderr, "quillimar: ");
  write(stderr, message);
  write(stderr, "\n");
  return exit_code;
}

void print_out(std::string_view text) { write(stdout, text); }
void print_err(std::string_view text) { write(stderr, text); }

}  // namespace quillimar::cli
