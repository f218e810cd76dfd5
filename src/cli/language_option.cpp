/*
 * Declares --language and applies its value, or the system's preferred languages when it isn't
 * given.
 */
#include "cli/language_option.h"

#include "cli/command.h"
#include "cli/say.h"
#include "app/util/folders.h"
#include "core/i18n/i18n.h"

namespace quillimar::cli {

namespace {

std::string known_tags() {
  // Each tag brings its own leading space, so the list can follow "one of:" directly.
  std::string tags;
  for (const auto& language : i18n::languages()) tags += " " + std::string(language.tag);
  return tags;
}

}  // namespace

void add_language_option(CLI::App& program, std::optional<std::string>& tag) {
  program.add_option("--language", tag, "the language of the program's texts, e.g. de or pt-BR")
      ->type_name("TAG");
}

std::optional<int> apply_language(const std::optional<std::string>& tag) {
  if (!tag) {
    i18n::choose_language(std::nullopt, app::preferred_ui_languages());
    return std::nullopt;
  }
  // Tested before choosing, so an unknown tag leaves the language as it was.
  if (!i18n::map_locale_to_language(*tag)) {
    return complain("unknown language \"" + *tag + "\"; one of:" + known_tags(), exit_usage);
  }
  i18n::choose_language(*tag);
  return std::nullopt;
}

}  // namespace quillimar::cli
