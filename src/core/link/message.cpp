/*
 * Turns link messages into text and back, using one constant table that gives each keyword's word
 * and how many fields it may carry. make_message looks its keyword up by enum position, cleans the
 * fields and joins them. read_message goes the other way: it splits the text, finds the word and
 * checks the field count before it copies the parts into a Message. Field values are not checked
 * at that point; a number is parsed when a caller asks for it. No state is kept between calls.
 */
#include "core/link/message.h"

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>

#include "core/text/utf8.h"

namespace quillimar::link {

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

using K = FieldKind;
// The length of each list is the most fields make_message accepts for that keyword. How many a
// received message must have is the separate number in the table below, so a field added at the
// end of a list can stay optional for readers.
constexpr FieldSpec qrnonce_fields[] = {{"host nonce", K::hex}, {"host public key", K::hex}};
constexpr FieldSpec qrauth_fields[] = {{"name", K::text},
                                {"proof", K::hex},
                                {"scanner nonce", K::hex},
                                {"scanner public key", K::hex},
                                {"again-proof", K::hex}};
constexpr FieldSpec qrok_fields[] = {{"name", K::text}, {"proof", K::hex}};
constexpr FieldSpec qrsession_fields[] = {{"session key", K::hex}};
constexpr FieldSpec hello_fields[] = {{"app version", K::text},
                               {"protocol", K::text},
                               {"description", K::text},
                               {"role", K::text},
                               {"free space", K::unsigned_number}};
constexpr FieldSpec batch_fields[] = {{"batch id", K::hex},
                               {"random number", K::signed_number},
                               {"file count", K::unsigned_number},
                               {"total bytes", K::unsigned_number},
                               {"largest file", K::unsigned_number},
                               {"text count", K::unsigned_number}};
constexpr FieldSpec batch_id_fields[] = {{"batch id", K::hex}};
// Only the first two fields are required on reading. The byte counts can be missing, and
// unsigned_field then gives nothing, which is different from a sent 0.
constexpr FieldSpec busy_fields[] = {{"batch id", K::hex},
                              {"reason", K::text},
                              {"bytes needed", K::unsigned_number},
                              {"bytes free", K::unsigned_number}};
// The start offset is optional: the table takes 6 or 7 fields. An eighth makes the whole message
// unreadable, while for the other keywords extra fields are read and kept.
constexpr FieldSpec file_fields[] = {{"file id", K::signed_number}, {"index", K::unsigned_number},
                              {"size", K::unsigned_number},  {"mime type", K::text},
                              {"folder", K::text},           {"name", K::text},
                              {"start offset", K::unsigned_number}};
constexpr FieldSpec skip_fields[] = {
    {"index", K::unsigned_number}, {"size", K::unsigned_number}, {"relative name", K::text}};
constexpr FieldSpec text_fields[] = {{"batch id", K::hex},
                              {"text index", K::unsigned_number},
                              {"piece index", K::unsigned_number},
                              {"piece count", K::unsigned_number}};
constexpr FieldSpec dir_fields[] = {{"batch id", K::hex}, {"folder", K::text}};
constexpr FieldSpec done_fields[] = {{"batch id", K::hex},
                              {"saved", K::unsigned_number},
                              {"failed", K::unsigned_number},
                              {"result", K::text},
                              {"free space", K::unsigned_number}};
constexpr FieldSpec cancel_fields[] = {{"batch id", K::hex}, {"reason", K::text}};
constexpr FieldSpec resumeok_fields[] = {{"batch id", K::hex},
                                  {"file index", K::unsigned_number},
                                  {"offset", K::unsigned_number},
                                  {"texts delivered", K::text}};
constexpr FieldSpec resumeno_fields[] = {{"batch id", K::hex}, {"reason", K::text}};
constexpr FieldSpec fast_fields[] = {{"value", K::text}};
constexpr FieldSpec fastno_fields[] = {{"code", K::text}};
constexpr FieldSpec fastgo_fields[] = {{"network name", K::text},       {"passphrase", K::text},
                                {"frequency", K::unsigned_number}, {"code secret", K::hex},
                                {"address", K::text},           {"port", K::unsigned_number}};
constexpr FieldSpec log_fields[] = {
    {"token", K::text}, {"n", K::unsigned_number}, {"n + 1", K::unsigned_number}};
constexpr FieldSpec logok_fields[] = {{"token", K::text}};

constexpr std::size_t any = any_number_of_fields;

// The pairing check reads its own messages field by field (it has its own reasons for short
// ones), so those keywords take any number of fields here.
constexpr KeywordEntry table[] = {
    {Keyword::QRNONCE, "QRNONCE", qrnonce_fields, 0, any},
    {Keyword::QRAUTH, "QRAUTH", qrauth_fields, 0, any},
    {Keyword::QROK, "QROK", qrok_fields, 0, any},
    {Keyword::QRSESSION, "QRSESSION", qrsession_fields, 0, any},
    {Keyword::QRSESSIONOK, "QRSESSIONOK", {}, 0, any},
    {Keyword::HELLO, "HELLO", hello_fields, 0, any},
    {Keyword::BATCH, "BATCH", batch_fields, 6, any},
    {Keyword::GO, "GO", batch_id_fields, 1, any},
    {Keyword::BUSY, "BUSY", busy_fields, 2, any},
    {Keyword::FILE, "FILE", file_fields, 6, 7},
    {Keyword::SKIP, "SKIP", skip_fields, 3, any},
    {Keyword::TEXT, "TEXT", text_fields, 4, any},
    {Keyword::DIR, "DIR", dir_fields, 2, any},
    {Keyword::DONE, "DONE", done_fields, 4, any},
    {Keyword::CANCEL, "CANCEL", cancel_fields, 1, any},
    {Keyword::RESUME, "RESUME", batch_id_fields, 1, any},
    {Keyword::RESUMEOK, "RESUMEOK", resumeok_fields, 4, any},
    {Keyword::RESUMENO, "RESUMENO", resumeno_fields, 2, any},
    {Keyword::BYE, "BYE", {}, 0, any},
    {Keyword::BYEOK, "BYEOK", {}, 0, any},
    {Keyword::FAST, "FAST", fast_fields, 1, any},
    {Keyword::FASTNO, "FASTNO", fastno_fields, 1, any},
    {Keyword::FASTGO, "FASTGO", fastgo_fields, 6, any},
    {Keyword::FASTMOVE, "FASTMOVE", {}, 0, any},
    {Keyword::FASTOK, "FASTOK", {}, 0, any},
    {Keyword::LOG, "LOG", log_fields, 3, any},
    {Keyword::LOGOK, "LOGOK", logok_fields, 1, any},
};

// Works byte by byte without harming UTF-8, because both characters are ASCII and never occur
// inside a multi-byte character. Each one becomes three bytes, so "a\nb" grows from 3 bytes to 5.
std::string clean_field(std::string_view field) {
  if (field.find_first_of("\x1F\n") == std::string_view::npos) return std::string(field);
  std::string out;
  for (const char c : field) {
    if (c == field_separator || c == '\n') {
      out += replacement;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::optional<std::uint64_t> read_unsigned(std::string_view text) {
  // Just one plus is taken off: "++5" then fails the digit test, and "+" alone fails the empty
  // test.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, since the product itself would wrap around. With value
    // 1844674407370955161, a digit of 5 still fits and gives the 64-bit maximum; a digit of 6
    // lowers the bound to 1844674407370955160 and is refused.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::optional<std::int64_t> read_signed(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // read_unsigned would accept a plus of its own, so "-+5" has to be refused here. "+-5" needs no
  // such test, because the minus left over is not a digit.
  if (text.empty() || text.front() == '+') return std::nullopt;
  const auto magnitude = read_unsigned(text);
  if (!magnitude) return std::nullopt;
  constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (negative) {
    // The negative range reaches one further than the positive one. That last magnitude,
    // 9223372036854775808, does not fit in an int64_t and so cannot be cast and negated; the
    // minimum is returned directly.
    if (*magnitude > max + 1) return std::nullopt;
    return *magnitude == max + 1 ? std::numeric_limits<std::int64_t>::min()
                                 : -static_cast<std::int64_t>(*magnitude);
  }
  if (*magnitude > max) return std::nullopt;
  return static_cast<std::int64_t>(*magnitude);
}

// The returned views point into text, so the caller must keep it alive while using them.
// Separators after the first line feed stay part of the body.
MessageParts split_message(std::string_view text) {
  MessageParts parts;
  std::string_view head = text;
  if (const auto newline = text.find('\n'); newline != std::string_view::npos) {
    head = text.substr(0, newline);
    parts.body = text.substr(newline + 1);
  }
  // Pushes before it tests for the end, so even an empty text gives one empty field and
  // head.front() is valid for callers. A separator at the end adds an empty last field: "DIR",
  // separator, "ab", separator gives three.
  for (;;) {
    const auto separator = head.find(field_separator);
    parts.head.push_back(head.substr(0, separator));
    if (separator == std::string_view::npos) break;
    head.remove_prefix(separator + 1);
  }
  return parts;
}

std::span<const KeywordEntry> keyword_table() { return table; }

// Indexes by the enum's value without a search, so the table rows must stay in the order of the
// Keyword enum. A row added or moved in one place alone would give wrong entries.
const KeywordEntry& entry_of(Keyword keyword) { return table[static_cast<std::size_t>(keyword)]; }

// The match is exact, including case, and a null result means the word is unknown.
const KeywordEntry* find_keyword(std::string_view word) {
  for (const auto& entry : table) {
    if (entry.word == word) return &entry;
  }
  return nullptr;
}

std::string make_message(Keyword keyword, std::initializer_list<std::string_view> fields,
                         std::string_view body) {
  const KeywordEntry& entry = entry_of(keyword);
  // Only too many fields are refused. Too few are not, so the caller must supply what the reading
  // side requires.
  if (fields.size() > entry.fields.size()) {
    throw std::invalid_argument("too many fields for " + std::string(entry.word));
  }
  std::string out(entry.word);
  for (const auto field : fields) {
    out += field_separator;
    out += clean_field(field);
  }
  // The line feed is written even for an empty body. For other keywords a given body is dropped
  // without an error.
  if (keyword == Keyword::TEXT) {
    out += '\n';
    out += body;
  }
  return out;
}

// A missing field and an empty one look the same here, and both number readers turn either into
// nothing.
std::string_view Message::field(std::size_t index) const {
  return index < fields.size() ? std::string_view(fields[index]) : std::string_view();
}

std::optional<std::uint64_t> Message::unsigned_field(std::size_t index) const {
  return read_unsigned(field(index));
}

std::optional<std::int64_t> Message::signed_field(std::size_t index) const {
  return read_signed(field(index));
}

std::optional<Message> read_message(std::string_view text) {
  const MessageParts parts = split_message(text);
  const KeywordEntry* entry = find_keyword(parts.head.front());
  if (entry == nullptr) return std::nullopt;
  // The keyword is not counted: a GO with its batch id has two head parts and a count of 1, which
  // meets its required 1.
  const std::size_t count = parts.head.size() - 1;
  if (count < entry->required || (entry->most != any_number_of_fields && count > entry->most)) {
    return std::nullopt;
  }
  Message message;
  message.keyword = entry->keyword;
  // Copies the views into strings, so the Message stays valid after text is gone.
  message.fields.assign(parts.head.begin() + 1, parts.head.end());
  if (entry->keyword == Keyword::TEXT) message.body = parts.body;
  return message;
}

// The pieces are views into utf8, and joined in order they give the whole text back.
std::vector<std::string_view> cut_text(std::string_view utf8, std::size_t max_units) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  std::size_t at = 0;
  std::size_t units = 0;
  while (at < utf8.size()) {
    const text::Utf8Step step = text::step_utf8(utf8, at);
    const std::size_t length = step.length;
    // Characters from U+10000 up take a surrogate pair in UTF-16. A step without a code point
    // counts as one unit.
    const std::size_t needs = step.code_point.value_or(0) >= 0x10000 ? 2 : 1;
    // Cuts before the character that would overflow: with max_units 3, "ab" and an emoji need 4
    // units, so "ab" ends one piece and the emoji starts the next. The second test prevents an
    // empty piece when a single character is over the limit; it then goes out whole.
    if (units + needs > max_units && at > start) {
      pieces.push_back(utf8.substr(start, at - start));
      start = at;
      units = 0;
    }
    units += needs;
    at += length;
  }
  // Adds what is left after the last cut, or the one empty piece for an empty text.
  if (at > start || pieces.empty()) pieces.push_back(utf8.substr(start, at - start));
  return pieces;
}

}  // namespace quillimar::link
