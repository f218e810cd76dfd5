/*
 * Provides the "catalogue show" command, which prints one text by its key, either as stored or in
 * the form for a given count. The parser fills a shared argument record, and the command's Run
 * reads it afterwards.
 */
#include <charconv>
#include <memory>
#include <optional>
#include <string>

#include "cli/command.h"
#include "cli/say.h"
#include "core/i18n/i18n.h"

namespace quillimar::cli {

namespace {

struct ShowArgs {
  std::string key;
  // Empty when N was not given, which is different from a count of 0.
  std::optional<std::string> count;
};

int show(const ShowArgs& args) {
  const std::string_view text = i18n::text_for(args.key);
  // An empty text is taken to mean that the key does not exist.
  if (text.empty()) return complain("the catalogue has no key \"" + args.key + "\"", exit_failed);
  if (!args.count) {
    say(text);
    return exit_ok;
  }
  const std::string& count = *args.count;
  std::uint64_t n = 0;
  const auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), n);
  // from_chars stops at the first character that does not fit, so "12x" parses as 12 with `end` at
  // the x; comparing `end` refuses it. "-1" and numbers beyond 64 bits come back as errors.
  if (count.empty() || error != std::errc{} || end != count.data() + count.size()) {
    return complain("N must be a whole number from 0 up, not \"" + count + "\"", exit_usage);
  }
  say(i18n::plural_text_for(args.key, n));
  return exit_ok;
}

}  // namespace

void add_catalogue_commands(Commands& commands) {
  CLI::App& catalogue = commands.add_group(commands.program(), "catalogue", "The texts people see");
  // The options below write into this record after this function has returned. The Run's copy of
  // the pointer keeps it alive until then.
  auto args = std::make_shared<ShowArgs>();
  CLI::App& command = commands.add(
      catalogue, "show", "Print a catalogue text in the chosen language.",
      "With N, the form for that count with {n} filled. Choose the language with --language TAG.",
      [args] { return show(*args); });
  command.add_option("KEY", args->key, "the text's key, e.g. core_files")->required();
  command.add_option("N", args->count, "a count, for a text whose form depends on it");
}

}  // namespace quillimar::cli
