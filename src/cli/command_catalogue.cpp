#include <charconv>
#include <cstdio>
#include <string>

#include "cli/command.h"
#include "core/i18n/i18n.h"

namespace quillimar::cli {

namespace {

int show(const Args& args) {
  if (args.empty() || args.size() > 2) {
    std::fprintf(stderr, "usage: quillimar [--language TAG] catalogue show KEY [N]\n");
    return 2;
  }
  const std::string& key = args[0];
  const std::string_view text = i18n::text_for(key);
  if (text.empty()) {
    std::fprintf(stderr, "quillimar: the catalogue has no key \"%s\"\n", key.c_str());
    return 1;
  }
  if (args.size() == 1) {
    std::printf("%.*s\n", static_cast<int>(text.size()), text.data());
    return 0;
  }
  const std::string& count = args[1];
  std::uint64_t n = 0;
  const auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), n);
  if (count.empty() || error != std::errc{} || end != count.data() + count.size()) {
    std::fprintf(stderr, "quillimar: N must be a whole number from 0 up, not \"%s\"\n", count.c_str());
    return 2;
  }
  const std::string filled = i18n::plural_text_for(key, n);
  std::printf("%s\n", filled.c_str());
  return 0;
}

}  // namespace

Command catalogue_show_command() {
  return {{"catalogue", "show"},
          "KEY [N]",
          "Print a catalogue text in the chosen language (quillimar --language TAG ...); with N, the form for "
          "that count with {n} filled.",
          show};
}

}  // namespace quillimar::cli
