/*
 * Parses catalogue text line by line into a map from keys to a single text or a list of plural
 * forms. One parser holds the entry being read: a "## " header stores the entry before it and
 * opens the next, and the end of the text stores the last. The first error stops the reading, and
 * the result then carries only its message, without the entries read so far.
 */
#include "core/i18n/catalogue.h"

#include <array>
#include <optional>

namespace quillimar::i18n {

namespace {

// Indexed by the value of PluralCategory, so the order must match the enum; category_from_name and
// category_name both rely on it.
constexpr std::array<std::string_view, 6> category_names = {"zero", "one", "two", "few", "many", "other"};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<PluralCategory> category_from_name(std::string_view name) {
  for (std::size_t i = 0; i < category_names.size(); ++i)
    if (category_names[i] == name) return static_cast<PluralCategory>(i);
  return std::nullopt;
}

std::string line_prefix(std::size_t line) { return "line " + std::to_string(line) + ": "; }

class Parser {
 public:
  ParseResult run(std::string_view text) {
    // Editors on Windows like to start UTF-8 files with a byte order mark.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::size_t number = 0;
    while (!text.empty() && error_.empty()) {
      ++number;
      const std::size_t end = text.find('\n');
      std::string_view line = text.substr(0, end);
      // When no line break is left, end is npos: line has taken all that remained, and the emptied
      // text ends the loop.
      text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
      while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      take_line(line, number);
    }
    // No header follows the last entry, so it is checked and stored here.
    if (error_.empty()) close_entry();
    ParseResult result;
    if (error_.empty())
      result.catalogue = std::move(catalogue_);
    else
      result.error = std::move(error_);
    return result;
  }

 private:
  void take_line(std::string_view line, std::size_t number) {
    // Tested before the note check, because a header starts with "#" too; "##key" without the
    // space counts as a note.
    if (line.substr(0, 3) == "## ") {
      close_entry();
      if (!error_.empty()) return;
      open_entry(trim(line.substr(3)), number);
      return;
    }
    if (line.substr(0, 1) == "#") return;  // a note for translators
    const std::string_view text = trim(line);
    if (text.empty()) return;
    if (!open_) {
      error_ = line_prefix(number) + "text before any key";
      return;
    }
    if (!plural_) {
      if (has_text_) {
        error_ = line_prefix(number) + std::string(key_) + ": more than one line of text";
        return;
      }
      text_ = text;
      has_text_ = true;
      return;
    }
    // For "[one] {n} file" close is 4, so the category name is "one" and the text kept is "{n}
    // file".
    const std::size_t close = text.find(']');
    if (text.front() != '[' || close == std::string_view::npos) {
      error_ = line_prefix(number) + std::string(key_) + ": plural lines start with [one], [other], \xE2\x80\xA6";
      return;
    }
    const auto category = category_from_name(text.substr(1, close - 1));
    if (!category) {
      error_ = line_prefix(number) + std::string(key_) + ": unknown plural form";
      return;
    }
    forms_.push_back({*category, trim(text.substr(close + 1))});
  }

  void open_entry(std::string_view header, std::size_t number) {
    constexpr std::string_view marker = "(plural)";
    // The header "files (plural)" gives the key "files"; one made of the marker alone leaves an
    // empty key and is refused.
    plural_ = header.size() >= marker.size() && header.substr(header.size() - marker.size()) == marker;
    key_ = plural_ ? trim(header.substr(0, header.size() - marker.size())) : header;
    if (key_.empty()) {
      error_ = line_prefix(number) + "a header without a key";
      return;
    }
    open_ = true;
    has_text_ = false;
    text_ = {};
    forms_.clear();
  }

  void close_entry() {
    if (!open_) return;
    open_ = false;
    if (!plural_ && !has_text_) {
      error_ = std::string(key_) + ": no text";
      return;
    }
    if (plural_ && forms_.empty()) {
      error_ = std::string(key_) + ": no plural forms";
      return;
    }
    Entry entry = plural_ ? Entry{std::move(forms_)} : Entry{text_};
    forms_ = {};
    // emplace leaves an existing key alone and reports false, which turns a repeated key into an
    // error.
    if (!catalogue_.emplace(key_, std::move(entry)).second) error_ = std::string(key_) + ": given twice";
  }

  Catalogue catalogue_;
  std::string error_;
  bool open_ = false;
  bool plural_ = false;
  bool has_text_ = false;
  std::string_view key_;
  std::string_view text_;
  std::vector<PluralForm> forms_;
};

}  // namespace

ParseResult parse_catalogue(std::string_view text) { return Parser{}.run(text); }

std::string_view category_name(PluralCategory category) {
  return category_names[static_cast<std::size_t>(category)];
}

}  // namespace quillimar::i18n
