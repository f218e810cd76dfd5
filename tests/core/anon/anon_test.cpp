/*
 * Checks the code that swaps file, folder and network names for short salted codes. The tests
 * build upward, from the code of one name to its hidden form, a whole path, and then paths found
 * inside free text. They share one salt, and the path tables give their results as patterns for
 * expand. As expand calls name_code and hide_file_name itself, those tables check which parts are
 * hidden and how, while the literal codes in the earlier tests pin the digest.
 */
#include "core/anon/anon.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillimar::anon {
namespace {

// The bytes 00 to 0f. The literal codes below depend on them, so another salt means computing
// those again.
const Bytes salt = [] {
  Bytes bytes;
  for (std::uint8_t b = 0; b < 16; ++b) bytes.push_back(b);
  return bytes;
}();

// Expands {D:name} to a hidden folder name and {F:name} to a hidden file name, so the
// tables below read like the lines they describe.
std::string expand(std::string_view pattern) {
  std::string out;
  std::size_t i = 0;
  while (i < pattern.size()) {
    if (pattern.substr(i).starts_with("{D:") || pattern.substr(i).starts_with("{F:")) {
      const auto close = pattern.find('}', i);
      // In "{D:a}/x" the marker starts at 0 and close is 4, so the name is the one character at 3
      // and the scan goes on at 5. Each marker needs its closing brace, and a name can't contain
      // one.
      const auto name = pattern.substr(i + 3, close - i - 3);
      out += pattern[i + 1] == 'D' ? "folder-" + name_code(salt, name) : hide_file_name(salt, name);
      i = close + 1;
    } else {
      out += pattern[i++];
    }
  }
  return out;
}

TEST(NameCode, IsTheStartOfTheSaltedDigest) {
  // SHA-256 over the bytes 00..0f followed by the name, first three bytes.
  EXPECT_EQ(name_code(salt, "IMG_0001.JPG"), "0ff8d5");
  EXPECT_EQ(name_code(salt, "report.PDF"), "a44fce");
  EXPECT_EQ(name_code(salt, ""), "be45cb");
  // The same name under another salt must get another code, which shows that the salt takes part
  // in the digest.
  const Bytes other_salt(16, 0x55);
  EXPECT_NE(name_code(other_salt, "report.PDF"), "a44fce");
}

// An extension comes back in lower case and has at most five ASCII letters or digits: 12345
// counts, 123456 and backup do not. A hidden name needs its known prefix and six lower-case hex
// digits, and any extension on it must already be in lower case.
TEST(Names, ExtensionsAndHiddenForms) {
  struct Case {
    std::string_view name;
    std::string_view extension;
    bool hidden;
  };
  const std::vector<Case> cases = {
      {"report.PDF", "pdf", false},
      {".profile", "", false},
      {"archive.tar.backup", "", false},
      {"ends with a dot.", "", false},
      {"photo.jpeg", "jpeg", false},
      {"a.b-c", "", false},
      {"noext", "", false},
      {"x.Ünï", "", false},
      {"file-0a1b2c.jpg", "jpg", true},
      {"folder-0a1b2c", "", true},
      {"wifi-91d04a", "", true},
      {"file-0a1b2c", "", true},
      {"file-0a1b2c.12345", "12345", true},
      {"file-0a1b2c.123456", "", false},
      {"file-0A1B2C", "", false},
      {"folder-0a1b2", "", false},
      {"folder-0a1b2c.", "", false},
      {"file-0a1b2c.JPG", "jpg", false},
      {"network-0a1b2c", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(extension_of(c.name), c.extension) << c.name;
    EXPECT_EQ(is_hidden_name(c.name), c.hidden) << c.name;
  }
}

TEST(Names, HideFileAndNetworkNames) {
  // The code comes from the whole original name, capitals and extension included. Only the
  // extension that is kept gets lower-cased.
  EXPECT_EQ(hide_file_name(salt, "report.PDF"), "file-a44fce.pdf");
  EXPECT_EQ(hide_file_name(salt, ".profile"), "file-" + name_code(salt, ".profile"));
  // A name already in a hidden form comes back unchanged, even a folder form given to the file
  // function. Hiding the same line twice relies on this.
  EXPECT_EQ(hide_file_name(salt, "file-0a1b2c.jpg"), "file-0a1b2c.jpg");
  EXPECT_EQ(hide_file_name(salt, "folder-0a1b2c"), "folder-0a1b2c");
  EXPECT_EQ(hide_network_name(salt, "Home Wi-Fi"), "wifi-" + name_code(salt, "Home Wi-Fi"));
  EXPECT_EQ(hide_network_name(salt, "wifi-91d04a"), "wifi-91d04a");
}

// LastPart decides how the final part is hidden; the parts before it are treated as folders. With
// guess, an extension makes it a file, so a.txt is one and Trip is a folder. Separators between
// parts keep their kind and number, but trailing ones are dropped, so a lone slash gives an empty
// result.
TEST(HidePath, PartsAndLastPartKinds) {
  struct Case {
    std::string_view path;
    LastPart last;
    std::string_view expected;
  };
  const std::vector<Case> cases = {
      {"Photos/IMG_0001.JPG", LastPart::file, "{D:Photos}/{F:IMG_0001.JPG}"},
      {"Photos\\Trip", LastPart::file, "{D:Photos}\\{F:Trip}"},
      {"Photos\\Trip", LastPart::folder, "{D:Photos}\\{D:Trip}"},
      {"Photos/a.txt", LastPart::folder, "{D:Photos}/{D:a.txt}"},
      {"Photos/a.txt", LastPart::guess, "{D:Photos}/{F:a.txt}"},
      {"Photos/Trip", LastPart::guess, "{D:Photos}/{D:Trip}"},
      {"a/./../b.md", LastPart::guess, "{D:a}/./../{F:b.md}"},
      {"a//b", LastPart::guess, "{D:a}//{D:b}"},
      {"/a", LastPart::guess, "/{D:a}"},
      {"a/b/\\/", LastPart::file, "{D:a}/{F:b}"},
      {"/", LastPart::guess, ""},
      {"", LastPart::file, ""},
      {"folder-0a1b2c/file-0a1b2c.jpg", LastPart::file, "folder-0a1b2c/file-0a1b2c.jpg"},
      {"file-0a1b2c.jpg/x", LastPart::file, "file-0a1b2c.jpg/{F:x}"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(hide_path(salt, c.path, c.last), expand(c.expected)) << c.path;
}

struct TextCase {
  // Also becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  std::string_view name;
  std::string_view text;
  std::string_view expected;  // with {D:..} and {F:..}
};

class HideNamesInText : public ::testing::TestWithParam<TextCase> {};

TEST_P(HideNamesInText, RewritesEveryPath) {
  const auto& c = GetParam();
  const std::string once = hide_names_in_text(salt, c.text);
  EXPECT_EQ(once, expand(c.expected));
  // The output still has its roots and separators and so still looks like a path. Only recognising
  // the hidden form of each part keeps the second pass from coding the codes.
  EXPECT_EQ(hide_names_in_text(salt, once), once) << "hiding twice changed the line";
}

// The cases mark where a path starts and ends. It needs a root at the start of a word, and a plain
// slash path with one part, such as /tmp, is left alone, as are system folders. Inside quotes,
// spaces belong to the path. Outside, the next word is joined if it holds a separator: after
// C:\Program comes Files\App\x.exe, which does, and then now, which does not, so the path ends
// there. A comma, a web address or a new root stops the joining, and closing punctuation stays
// outside.
const TextCase text_cases[] = {
    {"drive", "Saving C:\\Users\\someone\\Pictures\\IMG_0001.JPG now",
     "Saving C:\\{D:Users}\\{D:someone}\\{D:Pictures}\\{F:IMG_0001.JPG} now"},
    {"drive_forward_slashes", "C:/data/x.bin", "C:/{D:data}/{F:x.bin}"},
    {"drive_root_only", "in C:\\ today", "in C: today"},
    {"unc", "share \\\\server\\share\\doc.docx", "share \\\\{D:server}\\{D:share}\\{F:doc.docx}"},
    {"long_path", "\\\\?\\C:\\Users\\x.txt", "\\\\?\\C:\\{D:Users}\\{F:x.txt}"},
    {"long_unc", "\\\\?\\UNC\\server\\share\\a.txt", "\\\\?\\UNC\\{D:server}\\{D:share}\\{F:a.txt}"},
    {"device", "\\\\.\\pipe\\name", "\\\\.\\{D:pipe}\\{D:name}"},
    {"home", "read ~/Documents/notes.md", "read ~/{D:Documents}/{F:notes.md}"},
    {"slash", "wrote /home/ann/report.PDF", "wrote /{D:home}/{D:ann}/{F:report.PDF}"},
    {"quoted_with_spaces_and_full_stop", "Saved \"C:\\My Files\\holiday photo.jpg\".",
     "Saved \"C:\\{D:My Files}\\{F:holiday photo.jpg}\"."},
    {"guillemets", "\xC2\xAB/home/a b/c.txt\xC2\xBB", "\xC2\xAB/{D:home}/{D:a b}/{F:c.txt}\xC2\xBB"},
    {"curly_quotes", "\xE2\x80\x9C~/My Music/x y.mp3\xE2\x80\x9D end",
     "\xE2\x80\x9C~/{D:My Music}/{F:x y.mp3}\xE2\x80\x9D end"},
    {"unclosed_quote", "\"C:\\a b\\c d", "\"C:\\{D:a b}\\{D:c d}"},
    {"next_word_with_backslash", "Opened C:\\Program Files\\App\\x.exe now",
     "Opened C:\\{D:Program Files}\\{D:App}\\{F:x.exe} now"},
    {"two_paths", "C:\\temp, D:\\x", "C:\\{D:temp}, D:\\{D:x}"},
    {"no_join_after_comma", "C:\\a, b\\c", "C:\\{D:a}, b\\c"},
    {"no_join_with_address", "C:\\a http://x/y", "C:\\{D:a} http://x/y"},
    {"no_join_new_root", "/home/a/b ~/c/d", "/{D:home}/{D:a}/{D:b} ~/{D:c}/{D:d}"},
    {"trailing_marks", "(see /home/ann/report.PDF).", "(see /{D:home}/{D:ann}/{F:report.PDF})."},
    {"trailing_full_stops", "Moved to D:\\Backup\\old...", "Moved to D:\\{D:Backup}\\{D:old}..."},
    {"apostrophes", "'C:\\a\\b.txt'", "'C:\\{D:a}\\{F:b.txt}'"},
    {"brackets", "[C:\\a\\b]", "[C:\\{D:a}\\{D:b}]"},
    {"key_value", "path=/home/ann/x, size=3", "path=/{D:home}/{D:ann}/{D:x}, size=3"},
    {"after_comma", "a,/srv/data/y;b", "a,/{D:srv}/{D:data}/{D:y;b}"},
    {"file_scheme", "open file:///home/ann/a.txt", "open file:///{D:home}/{D:ann}/{F:a.txt}"},
    {"file_scheme_case_and_drive", "FILE://C:/x/y.png", "FILE://C:/{D:x}/{F:y.png}"},
    {"file_scheme_one_part", "file:///tmp", "file:///{D:tmp}"},
    {"file_scheme_after_letter", "xfile:///home/a/b", "xfile:///home/a/b"},
    {"file_scheme_host", "file://server/share/a.txt", "file://{D:server}/{D:share}/{F:a.txt}"},
    {"file_scheme_system_folder", "file:///usr/share/x", "file:///usr/share/x"},
    {"other_scheme", "see https://quillimar.example/qr#C:\\x ok C:\\a",
     "see https://quillimar.example/qr#C:\\x ok C:\\{D:a}"},
    {"system_folders", "/usr/lib/x /proc/1/fd /lib64/ld.so /org/freedesktop/NetworkManager",
     "/usr/lib/x /proc/1/fd /lib64/ld.so /org/freedesktop/NetworkManager"},
    {"one_part", "in /tmp and /tmp/ too", "in /tmp and /tmp/ too"},
    {"no_root", "a/b and x\\y", "a/b and x\\y"},
    {"not_at_word_start", "abc/home/x/y", "abc/home/x/y"},
    {"double_slash", "//server/share", "//server/share"},
    {"already_hidden", "C:\\folder-0a1b2c\\file-0a1b2c.jpg", "C:\\folder-0a1b2c\\file-0a1b2c.jpg"},
    {"dots", "C:\\a\\..\\b", "C:\\{D:a}\\..\\{D:b}"},
    {"trailing_separator", "C:\\a\\b\\ done", "C:\\{D:a}\\{D:b} done"},
    {"non_ascii", "C:\\Users\\Zo\xC3\xAB\\\xC3\x86r\xC3\xB8.jpeg!",
     "C:\\{D:Users}\\{D:Zo\xC3\xAB}\\{F:\xC3\x86r\xC3\xB8.jpeg}!"},
    {"non_ascii_space_before", "x\xE3\x80\x80/home/a/b", "x\xE3\x80\x80/{D:home}/{D:a}/{D:b}"},
    {"letter_before", "\xC3\xA9/home/a/b", "\xC3\xA9/home/a/b"},
    {"invalid_utf8_kept", "\xFF /home/a/\xFE", "\xFF /{D:home}/{D:a}/{D:\xFE}"},
    {"empty", "", ""},
    {"no_path", "Connected to the phone (protocol 12)", "Connected to the phone (protocol 12)"},
};

INSTANTIATE_TEST_SUITE_P(Cases, HideNamesInText, ::testing::ValuesIn(text_cases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The rules leave a few odd shapes that change again when hidden a second time.
TEST(HideNamesInTextIdempotence, KnownExceptions) {
  // A single "." left at the end loses its separator the second time.
  const std::string once = hide_names_in_text(salt, "C:\\a\\.\\");
  EXPECT_EQ(once, expand("C:\\{D:a}\\."));
  // The dot that now ends the line reads like a full stop and is set aside, so the separator
  // before it counts as trailing and is dropped.
  EXPECT_EQ(hide_names_in_text(salt, once), expand("C:\\{D:a}."));
}

TEST(HideNamesInText, RealisticLinesNameNothing) {
  const std::vector<std::string_view> lines = {
      "Receiving into C:\\Users\\Marta Kowalska\\Downloads\\.quillimar-incoming\\IMG_2041.HEIC.part",
      "Could not open C:\\Users\\Marta Kowalska\\Documents\\Tax return 2025.pdf: access denied",
      "Saved /home/marta/Downloads/Holiday Album/beach.jpg (2.1 MB)",
      "Sending folder '/home/marta/Projects/secret-plan' (14 files)",
      "Opened \\\\nas\\family\\photos\\2025\\xmas.png, then D:\\Backups\\phone.zip.",
      "Shell open file:///home/marta/Downloads/beach.jpg",
      "log at ~/.local/share/Quillimar/Quillimar log.txt",
  };
  // The search is case-sensitive, so a name that occurs in both spellings is listed in both. Each
  // entry has a character that is not a hex digit, so a code can't match one by chance.
  const std::vector<std::string_view> secrets = {
      "IMG_2041", "Marta", "Kowalska", "Tax return", "marta", "Holiday", "beach",
      "secret-plan", "nas", "family", "xmas", "Backups", "phone.zip"};
  for (auto line : lines) {
    const std::string hidden = hide_names_in_text(salt, line);
    for (auto secret : secrets)
      EXPECT_EQ(hidden.find(secret), std::string::npos) << hidden << " names " << secret;
  }
}

}  // namespace
}  // namespace quillimar::anon
