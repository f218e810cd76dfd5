#include "cli/language_option.h"

#include <cstdio>
#include <string>

#include "app/util/folders.h"
#include "core/i18n/i18n.h"

namespace quillimar::cli {

namespace {

void print_tags(std::FILE* out) {
  for (const auto& language : i18n::languages())
    std::fprintf(out, " %.*s", static_cast<int>(language.tag.size()), language.tag.data());
  std::fprintf(out, "\n");
}

}  // namespace

std::optional<int> take_global_options(Args& args) {
  std::optional<std::string> chosen;
  std::size_t taken = 0;
  while (taken < args.size()) {
    const std::string& arg = args[taken];
    if (arg == "--language") {
      if (taken + 1 >= args.size()) {
        std::fprintf(stderr, "quillimar: --language needs a language tag; one of:");
        print_tags(stderr);
        return 2;
      }
      chosen = args[taken + 1];
      taken += 2;
    } else if (arg.starts_with("--language=")) {
      chosen = arg.substr(11);
      taken += 1;
    } else {
      break;
    }
  }
  args.erase(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(taken));

  if (chosen) {
    if (!i18n::map_locale_to_language(*chosen)) {
      std::fprintf(stderr, "quillimar: unknown language \"%s\"; one of:", chosen->c_str());
      print_tags(stderr);
      return 2;
    }
    i18n::choose_language(*chosen);
  } else {
    i18n::choose_language(std::nullopt, app::preferred_ui_languages());
  }
  return std::nullopt;
}

}  // namespace quillimar::cli
