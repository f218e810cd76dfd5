#include "app/settings/settings.h"

#include <fstream>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/text/utf8.h"
#include "app/util/whole_file.h"
#include "core/text/utf16.h"

namespace quillimar::app {

namespace {

using json = nlohmann::json;

// Reads the members of the one top-level object into a Settings record. Any event that does
// not fit stops the parse, which rejects the file as a whole.
class SettingsReader {
 public:
  // Fields are written as their events arrive, before the rest of the text is known to be good, so
  // the caller must pass a record it can throw away.
  explicit SettingsReader(Settings& into) : settings_(into) {}

  bool null() {
    // Depth 1 means the value belongs to a top-level member. Deeper values lie inside a skipped
    // member and pass unread; at depth 0 the whole document is a bare value, which is refused.
    if (depth_ != 1) return depth_ > 1;
    // Null is how "no language chosen" is stored; for the other known keys it is a wrong type.
    if (key_ == "language") return settings_.language.reset(), true;
    // A known key that gets this far has a value of the wrong type and rejects the file. An
    // unknown key is skipped, so a file with extra members still loads.
    return !known(key_);
  }
  bool boolean(bool value) {
    if (depth_ != 1) return depth_ > 1;
    if (bool* field = boolean_field(key_)) return *field = value, true;
    return !known(key_);
  }
  bool number_integer(json::number_integer_t) {
    // Only a number written with a minus sign arrives here.
    if (depth_ != 1) return depth_ > 1;
    return !known(key_);
  }
  bool number_unsigned(json::number_unsigned_t value) {
    if (depth_ != 1) return depth_ > 1;
    if (std::uint64_t* field = wide_field(key_)) return *field = value, true;
    if (std::uint32_t* field = narrow_field(key_)) {
      // 4294967295 still fits; 4294967296 would become 0 in the cast, so it rejects the file
      // instead.
      if (value > 0xFFFFFFFFu) return false;
      *field = static_cast<std::uint32_t>(value);
      return true;
    }
    return !known(key_);
  }
  bool number_float(json::number_float_t, const json::string_t&) {
    // Fractions, exponents and integers too wide for 64 bits.
    if (depth_ != 1) return depth_ > 1;
    // The way a number is written counts, not its value: 1.0 is refused for a known key just as
    // 1.5 is.
    return !known(key_);
  }
  bool string(json::string_t& value) {
    if (depth_ != 1) return depth_ > 1;
    if (key_ == "name") return settings_.name = value, true;
    if (key_ == "download_dir") return settings_.download_dir = text::path_from_utf8(value), true;
    if (key_ == "language") return settings_.language = value, true;
    return !known(key_);
  }
  bool binary(json::binary_t&) { return false; }
  bool start_object(std::size_t) { return open(); }
  // The top level has to be an object, so an array at depth 0 is refused.
  bool start_array(std::size_t) { return depth_ != 0 && open(); }
  // Undoes the step made by open(): back to 1 after a skipped value, to 0 after the whole object.
  bool end_object() { return --depth_, true; }
  bool end_array() { return --depth_, true; }
  bool key(json::string_t& value) {
    // Keys of nested objects must not touch key_ or seen_. In {"x": {"name": 1}, "name": "A"} the
    // inner "name" is neither read nor counted as a repeat.
    if (depth_ != 1) return true;
    // Repeats are refused for unknown keys as well.
    for (const auto& seen : seen_)
      if (seen == value) return false;
    seen_.push_back(value);
    key_ = value;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  // An object or array as a member's value is only accepted for a key that is skipped.
  bool open() {
    // "name": {} rejects the file, while an unknown key's object raises the depth to 2 and
    // everything in it is passed over.
    if (depth_ == 1 && known(key_)) return false;
    ++depth_;
    return true;
  }

  // Has to list each key the handlers and field lookups match. One left out would still be read,
  // but a value of the wrong type for it would be skipped instead of rejecting the file.
  static bool known(std::string_view key) {
    for (std::string_view name : {"name", "download_dir", "open_folder_on_receive", "welcomed", "language",
                                  "auto_update", "last_update_check", "update_announced", "fast", "fast_failures",
                                  "fast_skip_until"})
      if (key == name) return true;
    return false;
  }
  // Null tells the handler that the key does not hold this type; the same goes for the two lookups
  // below.
  bool* boolean_field(std::string_view key) {
    if (key == "open_folder_on_receive") return &settings_.open_folder_on_receive;
    if (key == "welcomed") return &settings_.welcomed;
    if (key == "auto_update") return &settings_.auto_update;
    if (key == "fast") return &settings_.fast;
    return nullptr;
  }
  std::uint64_t* wide_field(std::string_view key) {
    if (key == "last_update_check") return &settings_.last_update_check;
    if (key == "fast_skip_until") return &settings_.fast_skip_until;
    return nullptr;
  }
  std::uint32_t* narrow_field(std::string_view key) {
    if (key == "update_announced") return &settings_.update_announced;
    if (key == "fast_failures") return &settings_.fast_failures;
    return nullptr;
  }

  Settings& settings_;
  // 0 outside the document's object, 1 among its members, more inside a skipped value.
  int depth_ = 0;
  std::string key_;
  std::vector<std::string> seen_;
};

// Bytes from 0x80 up are copied as they are, so UTF-8 text stays readable; checking that it is
// valid is left to settings_text.
void append_json_string(std::string& out, std::string_view value) {
  static constexpr char digits[] = "0123456789abcdef";
  out += '"';
  for (char c : value) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\u00";
          out += digits[(c >> 4) & 0xF];
          out += digits[c & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

bool only_json_white_space(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// Goes through data_folder, so asking for the path also tries to create the folder, even when only
// loading.
std::filesystem::path settings_path(FolderSystem& system) {
  return data_folder(system) / text::path_from_utf8(settings_file_name);
}

}  // namespace

Settings default_settings(FolderSystem& system) {
  Settings settings;
  settings.name = default_pc_name(system);
  settings.download_dir = default_download_folder(system);
  return settings;
}

bool read_settings_text(std::string_view text, Settings& into) {
  // The JSON reader would skip a byte-order mark; the file must not have one.
  if (text.starts_with("\xEF\xBB\xBF")) return false;
  // Members absent from the text keep the values of `into`, which is how a file without some key
  // gets that key's default.
  Settings read = into;
  SettingsReader reader(read);
  if (!json::sax_parse(text.begin(), text.end(), &reader, json::input_format_t::json, true)) return false;
  into = std::move(read);
  return true;
}

std::optional<std::string> settings_text(const Settings& settings) {
  const auto download_dir = text::path_to_utf8(settings.download_dir);
  // Text that is not UTF-8 would make the whole file unreadable next time.
  if (!download_dir || !text::is_valid_utf8(settings.name) ||
      (settings.language && !text::is_valid_utf8(*settings.language)))
    return std::nullopt;

  std::string out = "{\n";
  // JSON allows no comma after the final member, so `last` must move along if another member is
  // added at the end.
  const auto member = [&out](std::string_view key, const std::string& value, bool last = false) {
    out += "  \"";
    out += key;
    out += "\": ";
    out += value;
    out += last ? "\n" : ",\n";
  };
  const auto quoted = [](std::string_view value) {
    std::string text;
    append_json_string(text, value);
    return text;
  };
  const auto boolean = [](bool value) { return std::string(value ? "true" : "false"); };
  member("name", quoted(settings.name));
  member("download_dir", quoted(*download_dir));
  member("open_folder_on_receive", boolean(settings.open_folder_on_receive));
  member("welcomed", boolean(settings.welcomed));
  member("language", settings.language ? quoted(*settings.language) : "null");
  member("auto_update", boolean(settings.auto_update));
  member("last_update_check", std::to_string(settings.last_update_check));
  member("update_announced", std::to_string(settings.update_announced));
  member("fast", boolean(settings.fast));
  member("fast_failures", std::to_string(settings.fast_failures));
  member("fast_skip_until", std::to_string(settings.fast_skip_until), true);
  out += "}";
  return out;
}

Settings load_settings(FolderSystem& system) {
  Settings settings = default_settings(system);
  const Settings defaults = settings;
  try {
    std::ifstream in(settings_path(system), std::ios::binary);
    if (in) {
      std::ostringstream content;
      content << in.rdbuf();
      const std::string text = content.str();
      // A blank file counts as no settings. The result can be ignored because a rejected text
      // leaves `settings` at the defaults.
      if (!in.bad() && !only_json_white_space(text)) read_settings_text(text, settings);
    }
  } catch (...) {
    settings = defaults;
  }
  // Trimming only decides whether the name is blank; a name with spaces around it is kept as it
  // is.
  if (text::trim_white_space(settings.name).empty()) settings.name = defaults.name;
  if (settings.download_dir.empty()) settings.download_dir = defaults.download_dir;
  return settings;
}

void save_settings(const Settings& settings, FolderSystem& system) {
  const auto text = settings_text(settings);
  if (!text) return;
  try {
    const auto path = settings_path(system);
    auto temporary = path;
    temporary.replace_extension("tmp");
    write_whole_file(path, temporary, *text);
  } catch (...) {
    // Dropped: the settings in memory stay as they are.
  }
}

}  // namespace quillimar::app
