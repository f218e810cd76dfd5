#include <gtest/gtest.h>

#include "core/qr/classify.h"
#include "core/qr/code_link.h"
#include "quillimar/build_settings.h"

namespace quillimar::qr {
namespace {

const std::string web = "https://" + std::string(build::web_host) + "/qr#";
// Each value sits inside its limits and occurs once in the string, which with() relies on to find
// the part it swaps.
const std::string good_fields = "v=1&s=DIRECT-ab-Phone&p=secretpass&port=8080&k=00112233445566778899aabbccddeeff";

// The what text also becomes the test name once punctuation is replaced, so two cases may not
// differ in punctuation alone.
struct LinkCase {
  std::string what;
  std::string text;
  bool is_code;
};

class CodeLinkCases : public ::testing::TestWithParam<LinkCase> {};

TEST_P(CodeLinkCases, ParsesOrRefuses) {
  EXPECT_EQ(parse_code_link(GetParam().text).has_value(), GetParam().is_code) << GetParam().text;
}

// Swaps the first match in a copy of good_fields and puts web in front. The replaced text has to
// occur there: a failed find gives npos, and std::string::replace then throws. The new text goes
// in as it stands, so escapes such as "%09" must already be written out.
std::string with(std::string_view replaced, std::string_view by) {
  std::string fields = good_fields;
  fields.replace(fields.find(replaced), replaced.size(), by);
  return web + fields;
}

// Limits are tested from both sides. A secret needs 16 to 128 lower-case hex digits, an even
// number of them. "DIRECT-ab" is 9 bytes, so 23 more reach the accepted 32 and 24 more go over.
// Port 4294967376 is 2^32 + 80, which would pass as port 80 if the number wrapped at 32 bits. Of
// two s fields the first that decodes counts: "s=bad" spoils the link although a good one follows,
// while "s=%ZZ" is passed over.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, CodeLinkCases,
    ::testing::Values(
        LinkCase{"web link", web + good_fields, true},
        LinkCase{"www host", "https://www." + std::string(build::web_host) + "/qr#" + good_fields, true},
        LinkCase{"app link upper case with slash and spaces", "  QUILLIMAR://QR/?" + good_fields + " \n", true},
        LinkCase{"app link stops at #", "quillimar://qr?" + good_fields + "#s=bad", true},
        LinkCase{"app link with # for ?", "quillimar://qr#" + good_fields, false},
        LinkCase{"web link with ? for #", "https://" + std::string(build::web_host) + "/qr?" + good_fields, false},
        LinkCase{"web link with nothing after #", web, false},
        LinkCase{"nothing after the prefix", "quillimar://qr", false},
        LinkCase{"other host", "https://example.org/qr#" + good_fields, false},
        LinkCase{"other path", "https://" + std::string(build::web_host) + "/qrx#" + good_fields, false},
        LinkCase{"plain http", "http://" + std::string(build::web_host) + "/qr#" + good_fields, false},
        LinkCase{"secret of 15 digits", with("00112233445566778899aabbccddeeff", std::string(15, 'a')), false},
        LinkCase{"secret of 16 digits", with("00112233445566778899aabbccddeeff", std::string(16, 'a')), true},
        LinkCase{"secret of 128 digits", with("00112233445566778899aabbccddeeff", std::string(128, 'a')), true},
        LinkCase{"secret of 130 digits", with("00112233445566778899aabbccddeeff", std::string(130, 'a')), false},
        LinkCase{"secret of odd length", with("00112233445566778899aabbccddeeff", std::string(17, 'a')), false},
        LinkCase{"secret in upper case", with("aabbccddeeff", "aabbccddeefF"), false},
        LinkCase{"s of DIRECT- alone", with("DIRECT-ab-Phone", "DIRECT-"), false},
        LinkCase{"s of DIRECT-a", with("DIRECT-ab-Phone", "DIRECT-a"), false},
        LinkCase{"s of DIRECT-a-", with("DIRECT-ab-Phone", "DIRECT-a-"), false},
        LinkCase{"s of DIRECT-ab", with("DIRECT-ab-Phone", "DIRECT-ab"), true},
        LinkCase{"s of 32 bytes", with("DIRECT-ab-Phone", "DIRECT-ab" + std::string(23, 'x')), true},
        LinkCase{"s of 33 bytes", with("DIRECT-ab-Phone", "DIRECT-ab" + std::string(24, 'x')), false},
        LinkCase{"s not DIRECT-", with("DIRECT-ab-Phone", "direct-ab-Phone"), false},
        LinkCase{"passphrase of 7", with("secretpass", "1234567"), false},
        LinkCase{"passphrase of 63", with("secretpass", std::string(63, 'x')), true},
        LinkCase{"passphrase of 64", with("secretpass", std::string(64, 'x')), false},
        LinkCase{"passphrase with a tab", with("secretpass", "secret%09pass"), false},
        LinkCase{"passphrase non-ASCII", with("secretpass", "secr%C3%A9tpass"), false},
        LinkCase{"passphrase bad escape", with("secretpass", "secretpass%4"), false},
        LinkCase{"port 0", with("port=8080", "port=0"), false},
        LinkCase{"port 65535", with("port=8080", "port=65535"), true},
        LinkCase{"port 65536", with("port=8080", "port=65536"), false},
        LinkCase{"port -1", with("port=8080", "port=-1"), false},
        LinkCase{"port overflow", with("port=8080", "port=4294967376"), false},
        LinkCase{"port empty", with("port=8080", "port="), false},
        LinkCase{"port missing", with("&port=8080", ""), false},
        LinkCase{"k missing", with("&k=00112233445566778899aabbccddeeff", ""), false},
        LinkCase{"bad first s wins", web + "s=bad&" + good_fields, false},
        LinkCase{"undecodable first s is skipped", web + "s=%ZZ&" + good_fields, true},
        LinkCase{"invalid UTF-8 in a value", with("DIRECT-ab-Phone", "DIRECT-ab%FF"), false},
        LinkCase{"junk", "hello world", false},
        LinkCase{"empty", "", false}),
    [](const auto& test) {
      // GoogleTest accepts only letters, digits and underscores in a parameter name, so "port -1"
      // becomes "port__1".
      std::string name;
      // The cast matters because std::isalnum is undefined for negative char values.
      for (char c : test.param.what) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST(CodeLink, OptionalFieldsNeverFailTheCode) {
  // A frequency of 0 and an empty address stand for a field that was absent or dropped.
  struct Case {
    std::string extra;
    std::uint32_t frequency;
    std::optional<std::string> address;
  } cases[] = {
      {"&f=5180", 5180, std::nullopt},
      {"&f=2399", 0, std::nullopt},
      {"&f=7201", 0, std::nullopt},
      {"&f=abc", 0, std::nullopt},
      {"&h=8.8.8.8", 0, std::nullopt},
      {"&h=010.0.0.1", 0, std::nullopt},
      {"&h=172.31.255.255", 0, "172.31.255.255"},
      {"&h=172.32.0.1", 0, std::nullopt},
      {"&h=192.168.49.1", 0, "192.168.49.1"},
      {"&h=169.254.3.4", 0, "169.254.3.4"},
      {"&h=10.0.0.256", 0, std::nullopt},
      {"&h=10.0.0", 0, std::nullopt},
      {"&h=10.0.0.1.", 0, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto info = parse_code_link(web + good_fields + c.extra);
    ASSERT_TRUE(info) << c.extra;
    EXPECT_EQ(info->frequency, c.frequency) << c.extra;
    // The parsed address is a number, so it is turned into text only when present and compared as
    // an optional, which also catches an address that should have been dropped.
    EXPECT_EQ(info->phone_address ? std::optional(ipv4_text(*info->phone_address)) : std::nullopt, c.address)
        << c.extra;
  }
}

// A plain '+' decodes to a space and "%2B" to a plus sign, so the passphrase has both. The port
// decodes to "+80" and still reads as 80. The unknown version 9 and the bare "zz" do not stop the
// parse.
TEST(CodeLink, ReadsFieldsWithDecoding) {
  const auto info = parse_code_link(web + "s=DIRECT-ab&p=a%20b+c%2Bdefg&port=%2B80&k=" + std::string(16, '0') +
                                    "&n=+%20Ana%27s%20phone%20&pc=1&v=9&zz");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->passphrase, "a b c+defg");
  EXPECT_EQ(info->port, 80);
  EXPECT_EQ(info->name, "Ana's phone");
  EXPECT_TRUE(info->made_by_pc);
}

// The limit counts characters, not bytes: 45 alphas are 90 bytes and are cut to 40 alphas, 80
// bytes, with no character split.
TEST(CodeLink, NameIsTrimmedAndCutToFortyCharacters) {
  const std::string fifty_a(50, 'a');
  std::string greek;  // 45 two-byte characters
  for (int i = 0; i < 45; ++i) greek += "%CE%B1";
  EXPECT_EQ(parse_code_link(web + good_fields + "&n=" + fifty_a)->name, std::string(40, 'a'));
  std::string forty_alpha;
  for (int i = 0; i < 40; ++i) forty_alpha += "\xCE\xB1";
  EXPECT_EQ(parse_code_link(web + good_fields + "&n=" + greek)->name, forty_alpha);
  // An empty n gives an empty name and a missing n gives none; callers can tell the two apart.
  EXPECT_EQ(parse_code_link(web + good_fields + "&n=")->name, "");
  EXPECT_EQ(parse_code_link(web + good_fields)->name, std::nullopt);
  EXPECT_FALSE(parse_code_link(web + good_fields + "&pc=yes")->made_by_pc);
}

TEST(CodeLink, BuildingThenParsingGivesTheSameCode) {
  CodeInfo own;
  own.network_name = "DIRECT-3P-Quillimar";
  own.passphrase = "p a&s=s#w%o+rd";
  own.code_secret = "8a46be69c4174defa5ed73aac9161aab";
  own.port = 47575;
  own.made_by_pc = true;
  for (const std::string& name : std::vector<std::string>{"", "Kitchen PC", "Ünïcödé & friends = 100%", "日本語のパソコン+#?&",
                           std::string(40, 'x'), "\xF0\x9F\x98\x80 emoji"}) {
    own.name = name;
    const std::string link = build_code_link(own);
    EXPECT_TRUE(link.ends_with("&pc=1")) << link;
    EXPECT_EQ(parse_code_link(link), own) << link;
  }
  own.name = std::string(45, 'y');
  EXPECT_EQ(parse_code_link(build_code_link(own))->name, std::string(40, 'y'));
}

// Fixes field order and escaping: a space becomes "%20" rather than '+', '~' stays as it is, and é
// is escaped as its two UTF-8 bytes. With made_by_pc unset, no pc field is written.
TEST(CodeLink, BuildsTheExactForm) {
  CodeInfo info;
  info.network_name = "DIRECT-ab";
  info.passphrase = "a b~c";
  info.code_secret = "0011223344556677";
  info.name = "é";
  info.port = 80;
  info.frequency = 5180;
  // The first number of the address sits in the highest byte, giving 192.168.49.1.
  info.phone_address = (192u << 24) | (168u << 16) | (49u << 8) | 1u;
  EXPECT_EQ(build_code_link(info), "https://" + std::string(build::web_host) +
                                       "/qr#v=1&s=DIRECT-ab&p=a%20b~c&port=80&k=0011223344556677&n=%C3%A9"
                                       "&f=5180&h=192.168.49.1");
}

// Broken and foreign links carry enough alphabet letters to look like a typed code; each
// must be refused whole, never read as one.
class BrokenLinks : public ::testing::TestWithParam<std::string> {};

TEST_P(BrokenLinks, AreNotCodes) {
  EXPECT_FALSE(usable_code_from_text(GetParam())) << GetParam();
  EXPECT_EQ(classify_scanned_text(GetParam()), ScannedKind::NotOurs) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(
    ForeignAndTruncated, BrokenLinks,
    ::testing::Values(
        web, web.substr(0, web.size() - 1), "https://" + std::string(build::web_host) + "/",
        (web + good_fields).substr(0, 40), (web + good_fields).substr(0, 60),
        web + good_fields.substr(0, good_fields.find("&k=")),
        "https://other.example/qr#" + good_fields, "http://" + std::string(build::web_host) + "/qr#" + good_fields,
        "https://" + std::string(build::web_host) + ".evil.example/qr#" + good_fields,
        "quillimar://qr", "quillimar://qr?", "quillimar://qr?s=DIRECT-ab&p=x",
        "QUILLIMAR://QR#" + good_fields, "ftp://ACDEFH34.example/", "https://example.com/ACDE-FH34",
        "wifi://WPA;S:DIRECT-xy;P:KEYKEYKEY;;", "market://details?id=app.quillimar.phone"));

TEST(Classify, ScanWindowAndEngineDecisions) {
  EXPECT_EQ(classify_scanned_text("acde-fh34"), ScannedKind::TypedCode);
  EXPECT_EQ(classify_scanned_text(web + good_fields), ScannedKind::CodeLink);
  EXPECT_EQ(classify_scanned_text("ACDEFH3"), ScannedKind::NotOurs);
  EXPECT_EQ(classify_scanned_text("x://ACDEFH34"), ScannedKind::NotOurs);

  const auto link = usable_code_from_text(web + good_fields);
  ASSERT_TRUE(link);
  // A link brings its own network fields, so typed_code stays empty; it is set only when the text
  // was a typed code.
  EXPECT_FALSE(link->typed_code);
  const auto typed = usable_code_from_text("acde-fh34");
  ASSERT_TRUE(typed);
  EXPECT_EQ(typed->typed_code, "ACDEFH34");
  // A typed code has no port field, so the info gets 47575.
  EXPECT_EQ(typed->info.port, 47575);
  EXPECT_FALSE(usable_code_from_text("hello world"));
  const auto dashed_lower = usable_code_from_text(" acde-fh34 ");
  ASSERT_TRUE(dashed_lower);
  EXPECT_EQ(dashed_lower->typed_code, "ACDEFH34");
}

}  // namespace
}  // namespace quillimar::qr
