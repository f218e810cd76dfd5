#pragma once
// The text form of link messages: head fields split by 0x1F, an optional body after the first
// line feed, numbers in decimal, texts in UTF-8. The keyword table lists every message with
// its fields, so building or reading one is a single call.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillimar::link {

inline constexpr char field_separator = '\x1F';
inline constexpr std::size_t max_text_piece_units = 10'000;

// Decimal; an unsigned number may carry one "+", a signed one "+" or "-". Nothing for a lone
// sign, any other character, or a value outside 64 bits.
std::optional<std::uint64_t> read_unsigned(std::string_view text);
std::optional<std::int64_t> read_signed(std::string_view text);

// The head fields (field 0 is the keyword, always present) and the body.
struct MessageParts {
  std::vector<std::string_view> head;
  std::string_view body;
};
MessageParts split_message(std::string_view text);

enum class Keyword {
  QRNONCE, QRAUTH, QROK, QRSESSION, QRSESSIONOK, HELLO, BATCH, GO, BUSY, FILE, SKIP, TEXT, DIR,
  DONE, CANCEL, RESUME, RESUMEOK, RESUMENO, BYE, BYEOK, FAST, FASTNO, FASTGO, FASTMOVE, FASTOK,
  LOG, LOGOK,
};

enum class FieldKind { text, hex, unsigned_number, signed_number };

struct FieldSpec {
  std::string_view name;
  FieldKind kind;
};

struct KeywordEntry {
  Keyword keyword;
  std::string_view word;
  std::span<const FieldSpec> fields;  // after the keyword, in order
  std::size_t required;               // fields that must be present when reading
  std::size_t most;                   // fields read at most (more makes the message unreadable)
};

inline constexpr std::size_t any_number_of_fields = static_cast<std::size_t>(-1);

std::span<const KeywordEntry> keyword_table();
const KeywordEntry& entry_of(Keyword keyword);
const KeywordEntry* find_keyword(std::string_view word);

// Builds a message. Field texts never contain the separator or a line feed; either is
// replaced by U+FFFD so a name cannot add fields. Only TEXT carries a body.
std::string make_message(Keyword keyword, std::initializer_list<std::string_view> fields,
                         std::string_view body = {});

// A message read against the table.
struct Message {
  Keyword keyword{};
  std::vector<std::string> fields;  // after the keyword
  std::string body;

  // Empty when the field is missing.
  std::string_view field(std::size_t index) const;
  std::optional<std::uint64_t> unsigned_field(std::size_t index) const;
  std::optional<std::int64_t> signed_field(std::size_t index) const;
};

// Nothing for an unknown keyword or a field count outside the keyword's range.
std::optional<Message> read_message(std::string_view text);

// Cuts a text into pieces of at most max_units UTF-16 code units without splitting a
// character; an empty text is one empty piece.
std::vector<std::string_view> cut_text(std::string_view utf8,
                                       std::size_t max_units = max_text_piece_units);

}  // namespace quillimar::link
