/*
 * Replaces the names of files, folders and networks with short codes from a salted hash, so that a
 * log can still show that two names are the same without showing them. hide_names_in_text walks a
 * text from left to right, decides at each position whether a web address or a path begins there,
 * finds its end and copies everything else as it is. Found paths keep their root and go through
 * hide_path, which codes them part by part. Names already in the hidden form pass unchanged.
 * Nothing is kept between calls, so codes agree only where the same salt is given.
 */
#include "core/anon/anon.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/crypto/crypto.h"
#include "core/text/utf8.h"

namespace quillimar::anon {

namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_lower_hex(char c) { return is_ascii_digit(c) || (c >= 'a' && c <= 'f'); }
bool is_separator(char c) { return c == '/' || c == '\\'; }

// Lies above 0x10FFFF, the last Unicode code point, so it cannot be confused with a decoded
// character.
constexpr char32_t invalid_byte = 0xFFFFFFFF;

struct CodePoint {
  char32_t value;
  std::size_t size;  // bytes
};

// The code point at i; a byte that does not start well-formed UTF-8 stands alone.
CodePoint decode_at(std::string_view text, std::size_t i) {
  std::size_t at = i;
  const auto value = text::next_code_point(text, at);
  // A bad byte still has size 1, so loops that step by size keep moving on broken text.
  return value ? CodePoint{*value, at - i} : CodePoint{invalid_byte, 1};
}

// The code point that ends just before i (i > 0).
CodePoint decode_before(std::string_view text, std::size_t i) {
  // Tries starts two to four bytes back and accepts one only if its character ends exactly at i.
  // For "xa" the two-byte try decodes just "x", of size 1, and is refused; the single byte "a" is
  // then taken.
  for (std::size_t size = 2; size <= 4 && size <= i; ++size) {
    const auto candidate = decode_at(text, i - size);
    if (candidate.value != invalid_byte && candidate.size == size) return candidate;
  }
  const auto last = decode_at(text, i - 1);
  // A character that starts at i - 1 but runs past i is not one that ends there, so the byte
  // counts as invalid.
  return last.size == 1 ? last : CodePoint{invalid_byte, 1};
}

bool is_space(char32_t c) { return text::is_white_space(c); }

// ASCII letters and digits, and outside ASCII everything except spaces, punctuation and
// symbols in the common blocks (a full character database is not worth carrying here).
bool is_letter_or_digit(char32_t c) {
  if (c < 0x80) return is_ascii_letter(static_cast<char>(c)) || is_ascii_digit(static_cast<char>(c));
  if (c == invalid_byte || is_space(c)) return false;
  // Of this range only the ordinal signs, the superscript digits and the micro sign count as part
  // of a word.
  if (c <= 0xBF) return c == 0xAA || c == 0xB2 || c == 0xB3 || c == 0xB5 || c == 0xB9 || c == 0xBA;
  if (c == 0xD7 || c == 0xF7) return false;
  if (c >= 0x2000 && c <= 0x2BFF) return false;  // punctuation, symbols, arrows, shapes
  if (c >= 0x3000 && c <= 0x303F) return false;  // CJK punctuation
  if (c >= 0xFE30 && c <= 0xFE4F) return false;
  // The gaps between these ranges are the fullwidth digits and letters, which do count.
  if ((c >= 0xFF01 && c <= 0xFF0F) || (c >= 0xFF1A && c <= 0xFF20) || (c >= 0xFF3B && c <= 0xFF40) ||
      (c >= 0xFF5B && c <= 0xFF65))
    return false;
  if (c >= 0x1F000 && c <= 0x1FAFF) return false;  // emoji and pictographs
  return true;
}

// Characters after which a path may begin, besides a space. The equals sign, comma and semicolon
// are here for settings and lists, as in "dir=/home/docs".
constexpr std::array<char32_t, 12> opening_marks = {0x22, 0x27, 0x201C, 0x2018, 0xAB, 0x28,
                                                    0x5B, 0x7B, 0x3C, 0x3D, 0x2C, 0x3B};
// Marks taken off the end of an unquoted path, since there they usually belong to the sentence
// around it.
constexpr std::array<char32_t, 14> trailing_marks = {0x2E, 0x2C, 0x3B, 0x3A, 0x21, 0x3F, 0x29,
                                                     0x5D, 0x7D, 0x27, 0x22, 0x201D, 0x2019, 0xBB};

bool one_of(char32_t c, const auto& set) { return std::find(set.begin(), set.end(), c) != set.end(); }

// The closing mark for a quote that makes a path run to it, or nothing.
std::string_view closing_mark_for(char32_t opening) {
  // For other marks, the single quote and brackets among them, the result is empty and path_end
  // goes by spaces instead.
  switch (opening) {
    case 0x22: return "\"";
    case 0xAB: return "\xC2\xBB";
    case 0x201C: return "\xE2\x80\x9D";
    default: return {};
  }
}

bool space_at(std::string_view text, std::size_t i) { return is_space(decode_at(text, i).value); }

std::size_t next_space(std::string_view text, std::size_t i) {
  while (i < text.size() && !space_at(text, i)) i += decode_at(text, i).size;
  return i;
}

std::size_t skip_spaces(std::string_view text, std::size_t i) {
  while (i < text.size() && space_at(text, i)) i += decode_at(text, i).size;
  return i;
}

// How a path begins: "C:\" or "C:/", two backslashes, "~/", or a single slash. The kind matters
// later, because a slash alone is weak evidence and needs more checks.
enum class Start { none, drive, backslashes, home, slash };

Start path_start(std::string_view text, std::size_t i) {
  const std::string_view rest = text.substr(i);
  if (rest.size() >= 3 && is_ascii_letter(rest[0]) && rest[1] == ':' && is_separator(rest[2]))
    return Start::drive;
  if (rest.size() >= 3 && rest[0] == '\\' && rest[1] == '\\' && !space_at(text, i + 2))
    return Start::backslashes;
  if (rest.starts_with("~/")) return Start::home;
  // A second slash or a space right after the first rules a path out, so "//" and a lone "/"
  // between words stay text.
  if (rest.size() >= 2 && rest[0] == '/' && rest[1] != '/' && !space_at(text, i + 1)) return Start::slash;
  return Start::none;
}

// A word that begins a path of its own rather than continuing the one before it.
bool begins_new_root(std::string_view word) {
  if (word.empty()) return false;
  if (is_separator(word[0]) || word.starts_with("~/")) return true;
  return word.size() >= 3 && is_ascii_letter(word[0]) && word[1] == ':' && is_separator(word[2]);
}

// The end of a path that starts at i, or i when there is none.
std::size_t path_end(std::string_view text, std::size_t i, std::string_view closing) {
  // Inside quotes the path runs to the closing mark, spaces and punctuation included, or to the
  // end of the text if the mark is not there.
  if (!closing.empty()) {
    const auto found = text.find(closing, i);
    return found == std::string_view::npos ? text.size() : found;
  }
  // Without quotes a path may still hold spaces. The next word is joined on if it has a separator,
  // is no web address and starts no path of its own: in "C:\My Files\a.txt" the first word ends
  // after "My", and "Files\a.txt" continues it. A comma or semicolon at the end of a word stops
  // this.
  std::size_t end = next_space(text, i);
  while (end < text.size() && text[end - 1] != ',' && text[end - 1] != ';') {
    const std::size_t word_start = skip_spaces(text, end);
    if (word_start == text.size()) break;
    const std::size_t word_end = next_space(text, word_start);
    const std::string_view word = text.substr(word_start, word_end - word_start);
    const bool continues = word.find_first_of("/\\") != std::string_view::npos &&
                           word.find("://") == std::string_view::npos && !begins_new_root(word);
    if (!continues) break;
    end = word_end;
  }
  // Takes off several marks in a row, so "/home/docs/a.txt)." loses both. A path made only of such
  // marks shrinks to nothing and gives i, which callers must check for.
  while (end > i) {
    const auto last = decode_before(text, end);
    if (!one_of(last.value, trailing_marks)) break;
    end -= last.size;
  }
  return end;
}

bool in_system_folder(std::string_view path) {
  // Compared as plain prefixes: "/lib" has no closing slash and so covers "/lib64/" as well.
  static constexpr std::array<std::string_view, 9> prefixes = {
      "/dev/", "/proc/", "/sys/", "/usr/", "/etc/", "/bin/", "/sbin/", "/lib", "/org/freedesktop/"};
  return std::any_of(prefixes.begin(), prefixes.end(),
                     [&](std::string_view prefix) { return path.starts_with(prefix); });
}

std::size_t non_empty_parts(std::string_view path) {
  std::size_t count = 0;
  std::size_t part = 0;
  // Runs one step past the end to close the last part. Doubled and trailing separators add
  // nothing: "/a//b/" has two parts.
  for (std::size_t k = 0; k <= path.size(); ++k) {
    if (k == path.size() || is_separator(path[k])) {
      if (k > part) ++count;
      part = k + 1;
    }
  }
  return count;
}

// The root is kept as written: a drive, the backslashes of a share or a long-path prefix,
// or "~"; the rest is hidden.
std::size_t root_size(std::string_view path) {
  // "C:\x" gives 2, "\\server\share" gives 2, "\\?\C:\x" gives 6 and "\\?\UNC\server\share" gives
  // 8. For "/a/b" it is 0; hide_path keeps that first slash as a separator after an empty part.
  std::size_t k = 0;
  while (k < path.size() && path[k] == '\\') ++k;
  if (k >= 2 && k + 1 < path.size() && (path[k] == '?' || path[k] == '.') && path[k + 1] == '\\') {
    ++k;
    while (k < path.size() && path[k] == '\\') ++k;
    if (path.substr(k).starts_with("UNC\\")) {
      k += 4;
      while (k < path.size() && path[k] == '\\') ++k;
    }
  }
  if (k + 1 < path.size() && is_ascii_letter(path[k]) && path[k + 1] == ':') return k + 2;
  if (k == 0 && path.starts_with('~')) return 1;
  return k;
}

std::string hide_found_path(ByteView salt, std::string_view path) {
  const std::size_t root = root_size(path);
  return std::string(path.substr(0, root)) + hide_path(salt, path.substr(root), LastPart::guess);
}

// Length of a web address's scheme and "://" at i, or 0.
std::size_t scheme_size(std::string_view text, std::size_t i) {
  if (i >= text.size() || !is_ascii_letter(text[i])) return 0;
  std::size_t k = i + 1;
  while (k < text.size() && k - i < 16 &&
         (is_ascii_letter(text[k]) || is_ascii_digit(text[k]) || text[k] == '+' || text[k] == '-' ||
          text[k] == '.'))
    ++k;
  return text.substr(k).starts_with("://") ? k - i + 3 : 0;
}

bool is_file_scheme(std::string_view scheme) {
  if (scheme.size() != 4) return false;
  std::string lower(scheme);
  // Setting this bit lowers ASCII letters; the digits and signs that scheme_size lets through
  // already have it and do not change.
  for (auto& c : lower) c = static_cast<char>(c | 0x20);
  return lower == "file";
}

}  // namespace

std::string name_code(ByteView salt, std::string_view name) {
  Bytes input(salt.begin(), salt.end());
  input.insert(input.end(), name.begin(), name.end());
  const auto digest = crypto::sha256(input);
  // Three bytes make six hex digits, the length is_hidden_name checks for, so the two must change
  // together. With about 16.7 million codes, two names can share one.
  return crypto::hex(ByteView(digest.data(), 3));
}

bool is_hidden_name(std::string_view name) {
  std::size_t prefix = 0;
  for (std::string_view kind : {"file-", "folder-", "wifi-"})
    if (name.starts_with(kind)) prefix = kind.size();
  if (prefix == 0 || name.size() < prefix + 6) return false;
  for (std::size_t k = prefix; k < prefix + 6; ++k)
    if (!is_lower_hex(name[k])) return false;
  const std::string_view rest = name.substr(prefix + 6);
  if (rest.empty()) return true;
  // A dot and one to five characters, the same limit as in extension_of, so what hide_file_name
  // builds is recognised again.
  if (rest[0] != '.' || rest.size() < 2 || rest.size() > 6) return false;
  return std::all_of(rest.begin() + 1, rest.end(),
                     [](char c) { return is_ascii_digit(c) || (c >= 'a' && c <= 'z'); });
}

std::string extension_of(std::string_view name) {
  const auto dot = name.rfind('.');
  // A dot in first place marks a hidden file, not an extension: ".profile" has none. "Photo.JPG"
  // gives "jpg" and "a.tar.gz" gives "gz".
  if (dot == std::string_view::npos || dot == 0) return {};
  const std::string_view extension = name.substr(dot + 1);
  if (extension.empty() || extension.size() > 5) return {};
  std::string lower;
  for (char c : extension) {
    if (!is_ascii_letter(c) && !is_ascii_digit(c)) return {};
    lower += is_ascii_letter(c) ? static_cast<char>(c | 0x20) : c;
  }
  return lower;
}

std::string hide_file_name(ByteView salt, std::string_view name) {
  if (is_hidden_name(name)) return std::string(name);
  const std::string extension = extension_of(name);
  // The code comes from the whole name as written, extension and case included, so "a.txt" and
  // "a.TXT" get different codes though both end in ".txt".
  std::string hidden = "file-" + name_code(salt, name);
  if (!extension.empty()) hidden += "." + extension;
  return hidden;
}

std::string hide_folder_name(ByteView salt, std::string_view name) {
  if (is_hidden_name(name)) return std::string(name);
  return "folder-" + name_code(salt, name);
}

std::string hide_network_name(ByteView salt, std::string_view name) {
  if (is_hidden_name(name)) return std::string(name);
  return "wifi-" + name_code(salt, name);
}

std::string hide_path(ByteView salt, std::string_view path, LastPart last) {
  std::vector<std::string_view> parts;
  std::vector<char> separators;  // separators[k] follows parts[k]
  std::size_t start = 0;
  for (std::size_t k = 0; k < path.size(); ++k) {
    if (is_separator(path[k])) {
      parts.push_back(path.substr(start, k - start));
      separators.push_back(path[k]);
      start = k + 1;
    }
  }
  parts.push_back(path.substr(start));
  // Trailing separators are dropped, so in "/a/b/" the part "b" counts as the last one. The
  // separators are cut to one fewer than the parts, as before; a path of separators alone gives an
  // empty result.
  while (!parts.empty() && parts.back().empty()) {
    parts.pop_back();
    if (!separators.empty()) separators.resize(parts.empty() ? 0 : parts.size() - 1);
  }

  std::string hidden;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    const std::string_view part = parts[k];
    // Empty parts come from a leading or doubled separator and are kept, so the shape of the path
    // stays.
    if (part.empty() || part == "." || part == ".." || is_hidden_name(part)) {
      hidden += part;
    } else if (k + 1 < parts.size() || last == LastPart::folder) {
      hidden += hide_folder_name(salt, part);
    } else if (last == LastPart::file || !extension_of(part).empty()) {
      // With LastPart::guess an extension decides: "/home/docs/a.txt" ends in a file code,
      // "/home/docs/readme" in a folder code.
      hidden += hide_file_name(salt, part);
    } else {
      hidden += hide_folder_name(salt, part);
    }
    if (k < separators.size()) hidden += separators[k];
  }
  return hidden;
}

std::string hide_names_in_text(ByteView salt, std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const CodePoint before = i == 0 ? CodePoint{0, 0} : decode_before(text, i);
    // A scheme is looked for only where a word starts, so the rest of a word is not tested again
    // letter by letter.
    const bool word_start = i == 0 || !is_letter_or_digit(before.value);

    if (const std::size_t scheme = word_start ? scheme_size(text, i) : 0; scheme != 0) {
      if (!is_file_scheme(text.substr(i, scheme - 3))) {
        // Other web addresses are copied whole up to the next space, so the slashes in them are
        // not taken for paths.
        const std::size_t end = next_space(text, i);
        out += text.substr(i, end - i);
        i = end;
        continue;
      }
      out += text.substr(i, scheme);
      i += scheme;
      const Start start = i < text.size() ? path_start(text, i) : Start::none;
      // The rest is then copied by later passes: no path can start there, because the character
      // before it is a slash, which is not an opening mark.
      if (start == Start::slash && in_system_folder(text.substr(i))) continue;
      // An address with a host ("file://server/share/x") names a share and a file too.
      if (start != Start::none || (i < text.size() && !space_at(text, i))) {
        const std::size_t end = path_end(text, i, {});
        // Nothing but punctuation follows the scheme; i is already past the scheme, so the scan
        // still moves on.
        if (end == i) continue;
        const std::string_view path = text.substr(i, end - i);
        // Without a path start the first part is a host, and hide_path codes it like a folder.
        out += start == Start::none ? hide_path(salt, path, LastPart::guess) : hide_found_path(salt, path);
        i = end;
      }
      continue;
    }

    // In "and/or/else" the slash follows a letter, so no path begins there.
    const bool may_start =
        i == 0 || is_space(before.value) || one_of(before.value, opening_marks);
    Start start = may_start ? path_start(text, i) : Start::none;
    // Decided before finding the end, so a line full of system paths stays linear.
    if (start == Start::slash && in_system_folder(text.substr(i))) start = Start::none;
    if (start != Start::none) {
      const std::string_view closing = i == 0 ? std::string_view{} : closing_mark_for(before.value);
      const std::size_t end = path_end(text, i, closing);
      const std::string_view path = text.substr(i, end - i);
      // A path from a single slash needs two named parts, so an option such as "/help" stays
      // readable; the other kinds count with any length above zero.
      const bool counts = !path.empty() && (start != Start::slash || non_empty_parts(path) >= 2);
      if (counts) {
        out += hide_found_path(salt, path);
        i = end;
        continue;
      }
    }
    // Copies a whole code point, so i does not stop inside a character, where decode_before would
    // misread what precedes it.
    const std::size_t size = decode_at(text, i).size;
    out += text.substr(i, size);
    i += size;
  }
  return out;
}

}  // namespace quillimar::anon
