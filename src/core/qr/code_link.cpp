#include "core/qr/code_link.h"

#include <vector>

#include "core/text/utf8.h"
#include "quillimar/build_settings.h"

namespace quillimar::qr {

namespace {

constexpr std::size_t max_name_characters = 40;

bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Folds only A to Z, so the result does not depend on the locale and bytes above 0x7F compare
    // exactly.
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && ascii_equal_ignoring_case(text.substr(0, prefix.size()), prefix);
}

bool is_ascii_alnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Leaves alone the same characters as JavaScript's encodeURIComponent. A plus sign must become
// %2B, because percent_decode reads a bare '+' as a space.
void percent_encode(std::string& out, std::string_view value) {
  static constexpr char digits[] = "0123456789ABCDEF";
  for (char c : value) {
    if (is_ascii_alnum(c) || std::string_view("-_.!~*'()").find(c) != std::string_view::npos) {
      out += c;
    } else {
      // Where char is signed, a byte such as 0xC3 would be negative and index outside digits; as
      // unsigned it gives "%C3".
      const auto byte = static_cast<unsigned char>(c);
      out += '%';
      out += digits[byte >> 4];
      out += digits[byte & 0x0F];
    }
  }
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%') {
      // Both hex digits must exist before they are read: in "a%4" only two characters remain at
      // the '%', so decoding fails.
      if (text.size() - i < 3) return std::nullopt;
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      out += static_cast<char>((high << 4) | low);
      i += 2;
    } else {
      out += c;
    }
  }
  // Checked on the finished bytes, since one character may be spread over several escapes.
  if (!text::is_valid_utf8(out)) return std::nullopt;
  return out;
}

struct Field {
  std::string key;
  // Still encoded, and a view into the text given to Fields.
  std::string_view raw_value;
};

// Splits at '&' before any decoding, so an escaped %26 stays inside its value. Keys are decoded
// here, values only when get asks for them.
class Fields {
 public:
  explicit Fields(std::string_view text) {
    std::size_t start = 0;
    for (;;) {
      const std::size_t end = text.find('&', start);
      const std::string_view piece = text.substr(start, end == std::string_view::npos ? text.npos : end - start);
      const std::size_t equals = piece.find('=');
      // Without '=' the whole piece is the key and its value is empty. A piece whose key does not
      // decode is dropped.
      const auto key = percent_decode(piece.substr(0, equals));
      if (key) fields_.push_back({*key, equals == piece.npos ? std::string_view() : piece.substr(equals + 1)});
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
  }

  // The first piece with this key whose value decodes.
  std::optional<std::string> get(std::string_view key) const {
    for (const auto& field : fields_) {
      if (field.key != key) continue;
      if (auto value = percent_decode(field.raw_value)) return value;
    }
    return std::nullopt;
  }

 private:
  std::vector<Field> fields_;
};

std::optional<std::uint32_t> parse_unsigned32(std::string_view text) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checking after each digit keeps value within 32 bits before the next multiplication, so the
    // 64-bit sum cannot overflow however long the text is.
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// The field string after one of the accepted prefixes, or nothing.
std::optional<std::string_view> field_string(std::string_view text) {
  constexpr std::string_view app_prefix = "quillimar://qr";
  if (starts_with_ignoring_case(text, app_prefix)) {
    std::string_view rest = text.substr(app_prefix.size());
    if (!rest.empty() && rest[0] == '/') rest.remove_prefix(1);
    if (rest.empty() || rest[0] != '?') return std::nullopt;
    rest.remove_prefix(1);
    return rest.substr(0, rest.find('#'));
  }
  const std::string host(build::web_host);
  for (const std::string& prefix : {"https://" + host + "/qr", "https://www." + host + "/qr"}) {
    if (!starts_with_ignoring_case(text, prefix)) continue;
    std::string_view rest = text.substr(prefix.size());
    if (!rest.empty() && rest[0] == '/') rest.remove_prefix(1);
    // In the web form the fields follow '#', a part that browsers do not send to the server.
    if (rest.empty() || rest[0] != '#') return std::nullopt;
    return rest.substr(1);
  }
  return std::nullopt;
}

bool valid_network_name(std::string_view s) {
  // Nine is the seven-byte prefix plus the two characters tested at the end; the size test comes
  // first so that s[7] and s[8] exist.
  return s.size() >= 9 && s.size() <= 32 && s.substr(0, 7) == "DIRECT-" && is_ascii_alnum(s[7]) &&
         is_ascii_alnum(s[8]);
}

bool valid_passphrase(std::string_view p) {
  if (p.size() < 8 || p.size() > 63) return false;
  // Bytes above 0x7F fail either way: they are negative where char is signed and greater than 0x7E
  // where it is not.
  for (char c : p)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

bool valid_code_secret(std::string_view k) {
  // An even count means the digits form whole bytes.
  if (k.size() < 16 || k.size() > 128 || k.size() % 2 != 0) return false;
  for (char c : k)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace

std::string ipv4_text(std::uint32_t address) {
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
         std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

std::optional<std::uint32_t> parse_ipv4(std::string_view text) {
  if (text.size() > 15) return std::nullopt;
  std::uint32_t address = 0;
  for (int part = 0; part < 4; ++part) {
    const std::size_t dot = text.find('.');
    // The last part takes all that is left, so a fifth part fails the digit test: "1.2.3.4.5"
    // leaves "4.5".
    const std::string_view digits = part < 3 ? text.substr(0, dot) : text;
    if (part < 3 && dot == std::string_view::npos) return std::nullopt;
    if (digits.empty() || digits.size() > 3 || (digits.size() > 1 && digits[0] == '0')) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (value > 255) return std::nullopt;
    address = (address << 8) | value;
    if (part < 3) text.remove_prefix(dot + 1);
  }
  return address;
}

bool is_private_or_link_local(std::uint32_t address) {
  // The second test covers 172.16 to 172.31: shifting by 20 keeps twelve bits, and 172 * 16 + 1 =
  // 2753 for that whole range.
  return (address >> 24) == 10 || (address >> 20) == ((172u << 4) | 1) || (address >> 16) == ((192u << 8) | 168) ||
         (address >> 16) == ((169u << 8) | 254);
}

std::string build_code_link(const CodeInfo& info) {
  std::string link = "https://" + std::string(build::web_host) + "/qr#v=1&s=";
  percent_encode(link, info.network_name);
  link += "&p=";
  percent_encode(link, info.passphrase);
  link += "&port=" + std::to_string(info.port) + "&k=";
  percent_encode(link, info.code_secret);
  link += "&n=";
  // The n field is written even without a name, unlike the optional fields below.
  percent_encode(link, info.name.value_or(""));
  if (info.frequency != 0) link += "&f=" + std::to_string(info.frequency);
  if (info.phone_address) link += "&h=" + ipv4_text(*info.phone_address);
  if (info.made_by_pc) link += "&pc=1";
  return link;
}

std::optional<CodeInfo> parse_code_link(std::string_view raw) {
  const std::string_view trimmed = text::trim_white_space(raw);
  const auto field_text = field_string(trimmed);
  if (!field_text) return std::nullopt;
  const Fields fields(*field_text);

  auto s = fields.get("s");
  auto p = fields.get("p");
  auto port_text = fields.get("port");
  auto k = fields.get("k");
  if (!s || !p || !port_text || !k) return std::nullopt;
  const auto port = parse_unsigned32(*port_text);
  // The range test on the port must come before the cast to 16 bits further down, which would turn
  // 65537 into 1.
  if (!valid_network_name(*s) || !valid_passphrase(*p) || !port || *port < 1 || *port > 65535 ||
      !valid_code_secret(*k))
    return std::nullopt;

  CodeInfo info;
  info.network_name = std::move(*s);
  info.passphrase = std::move(*p);
  info.code_secret = std::move(*k);
  info.port = static_cast<std::uint16_t>(*port);
  // From here on a bad value does not reject the link: f=100 is out of range and leaves frequency
  // at 0.
  if (auto f = fields.get("f")) {
    const auto frequency = parse_unsigned32(*f);
    if (frequency && *frequency >= 2400 && *frequency <= 7200) info.frequency = *frequency;
  }
  if (auto h = fields.get("h")) {
    const auto address = parse_ipv4(*h);
    if (address && is_private_or_link_local(*address)) info.phone_address = address;
  }
  if (auto n = fields.get("n"))
    info.name = std::string(text::first_characters(text::trim_white_space(*n), max_name_characters));
  if (auto pc = fields.get("pc")) info.made_by_pc = *pc == "1";
  return info;
}

}  // namespace quillimar::qr
