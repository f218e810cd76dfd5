#include "cli/language_option.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/i18n/i18n.h"

namespace quillimar::cli {

namespace {

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// "de_DE.UTF-8" and "sr@latin" carry a code set or modifier the mapping does not want.
std::string without_codeset(std::string name) {
  return name.substr(0, name.find_first_of(".@"));
}

// The console's languages, best first, the way POSIX programs read them.
std::vector<std::string> environment_languages() {
  std::string locale = env("LC_ALL");
  if (locale.empty()) locale = env("LC_MESSAGES");
  if (locale.empty()) locale = env("LANG");
  if (locale.empty() || locale == "C" || locale == "POSIX" || locale.starts_with("C.")) return {};
  std::vector<std::string> names;
  const std::string list = env("LANGUAGE");
  for (std::size_t at = 0; at < list.size();) {
    const std::size_t colon = std::min(list.find(':', at), list.size());
    if (colon > at) names.push_back(without_codeset(list.substr(at, colon - at)));
    at = colon + 1;
  }
  names.push_back(without_codeset(locale));
  return names;
}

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
    i18n::choose_language(std::nullopt, environment_languages());
  }
  return std::nullopt;
}

}  // namespace quillimar::cli
