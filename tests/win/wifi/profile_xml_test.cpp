// The profile read back by an independent XML parser (expat): whatever the name and
// passphrase hold, the document keeps its shape and gives them back exactly.
#include <expat.h>
#include <gtest/gtest.h>

#include <map>

#include "win/wifi/profile_xml.h"

namespace quillimar::win::wifi {
namespace {

// An element without text has no entry in text, and elements that share a path have their texts
// joined. Only the elements list shows that there were two.
struct Parsed {
  bool well_formed = false;
  std::vector<std::string> elements;             // paths, in document order
  std::map<std::string, std::string> text;       // by path
  std::string root_namespace;
};

Parsed parse(const std::string& xml) {
  struct State {
    Parsed out;
    std::vector<std::string> path;
  } state;
  XML_Parser parser = XML_ParserCreate(nullptr);
  // The handlers are plain C callbacks that can't capture anything, so they reach state through
  // this pointer.
  XML_SetUserData(parser, &state);
  XML_SetElementHandler(
      parser,
      [](void* data, const XML_Char* name, const XML_Char** attributes) {
        auto& s = *static_cast<State*>(data);
        // Attributes come as name, value, name, value, ending in null, so [0] is null when there
        // are none and [1] is the first one's value. This parser doesn't process namespaces, so
        // xmlns arrives as an ordinary attribute.
        if (s.path.empty() && attributes[0] && std::string(attributes[0]) == "xmlns") s.out.root_namespace = attributes[1];
        // Keeps whole paths on the stack: "WLANProfile" first, then "WLANProfile/name" inside it,
        // so the end handler only has to pop.
        s.path.push_back(s.path.empty() ? name : s.path.back() + "/" + name);
        s.out.elements.push_back(s.path.back());
      },
      [](void* data, const XML_Char*) { static_cast<State*>(data)->path.pop_back(); });
  XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* text, int length) {
    auto& s = *static_cast<State*>(data);
    // Expat may hand over one element's text in several pieces, none of them null-terminated, so
    // they are appended by length. Line breaks between elements collect under the parent's path.
    s.out.text[s.path.back()].append(text, static_cast<std::size_t>(length));
  });
  // The final 1 says that this is the whole document, so one that breaks off early counts as
  // malformed.
  state.out.well_formed = XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_OK;
  XML_ParserFree(parser);
  return state.out;
}

std::string hex_of(std::string_view bytes) {
  std::string out;
  char digits[3];
  // Unsigned, because a negative char would be widened and print as FFFFFFC3 instead of C3.
  for (const unsigned char c : bytes) {
    std::snprintf(digits, sizeof digits, "%02X", c);
    out += digits;
  }
  return out;
}

TEST(ProfileXml, IsTheDocumentWindowsExpects) {
  // Compared as literal text, since reading it back would not notice a change in spacing. The hex
  // holds the SSID's 15 bytes as 30 digits, beginning with 44 for D.
  EXPECT_EQ(profile_xml("DIRECT-ab-Pixel", "pass word"),
            "<?xml version=\"1.0\"?>\n"
            "<WLANProfile xmlns=\"http://www.microsoft.com/networking/WLAN/profile/v1\">\n"
            "  <name>Quillimar DIRECT-ab-Pixel</name>\n"
            "  <SSIDConfig><SSID><hex>4449524543542D61622D506978656C</hex><name>DIRECT-ab-Pixel</name></SSID></SSIDConfig>\n"
            "  <connectionType>ESS</connectionType>\n"
            "  <connectionMode>manual</connectionMode>\n"
            "  <MSM><security>\n"
            "    <authEncryption><authentication>WPA2PSK</authentication><encryption>AES</encryption>"
            "<useOneX>false</useOneX></authEncryption>\n"
            "    <sharedKey><keyType>passPhrase</keyType><protected>false</protected>"
            "<keyMaterial>pass word</keyMaterial></sharedKey>\n"
            "  </security></MSM>\n"
            "</WLANProfile>");
}

TEST(ProfileXml, HostileNamesAndPassphrasesReadBackExactly) {
  // Text that already looks escaped must come back as it was typed, not decoded. A raw carriage
  // return would be read back as a line feed, so it has to be written as a character reference.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"DIRECT-ab-Tom & Jerry", "p&ss<w>rd\"'"},
      {"DIRECT-ab-</name><x>", "]]></keyMaterial><keyMaterial>evil"},
      {"DIRECT-ab-&amp;&lt;", "&#65;&quot;&apos;"},
      {"DIRECT-ab-\"quoted\" 'single'", "<![CDATA[x]]>"},
      {"DIRECT-ab-Café Ünïcødé ✓", "pässwörd 密码"},
      {"DIRECT-ab-" + std::string(22, 'x'), "tab\there line\nfeed carriage\rreturn"},
      {"DIRECT-ab-😀😀😀😀😀", "<!-- -->"},
      {"", ""},
  };
  for (const auto& [name, passphrase] : cases) {
    SCOPED_TRACE(name);
    const Parsed read = parse(profile_xml(name, passphrase));
    ASSERT_TRUE(read.well_formed);
    EXPECT_EQ(read.root_namespace, "http://www.microsoft.com/networking/WLAN/profile/v1");
    EXPECT_EQ(read.elements.size(), 18u) << "no element added or lost";
    EXPECT_EQ(read.text.at("WLANProfile/name"), "Quillimar " + name);
    // An empty name leaves no text entry, and at() would throw on it. The profile name above needs
    // no such check, because its prefix is never empty.
    EXPECT_EQ(read.text.count("WLANProfile/SSIDConfig/SSID/name") ? read.text.at("WLANProfile/SSIDConfig/SSID/name") : "",
              name);
    EXPECT_EQ(read.text.count("WLANProfile/SSIDConfig/SSID/hex") ? read.text.at("WLANProfile/SSIDConfig/SSID/hex") : "",
              hex_of(name));
    const std::string key = "WLANProfile/MSM/security/sharedKey/keyMaterial";
    EXPECT_EQ(read.text.count(key) ? read.text.at(key) : "", passphrase);
  }
}

TEST(ProfileXml, BytesXmlCannotHoldKeepTheDocumentWhole) {
  // XML 1.0 forbids the control characters 01 and 1B, and FF and FE never occur in UTF-8. The "<"
  // after them checks that escaping still works past such bytes.
  const std::string name = std::string("DIRECT-ab-\x01\x1b\xff\xfe", 14) + "<";
  // The length is given because the passphrase begins with a zero byte, where a plain string
  // literal would end.
  const Parsed read = parse(profile_xml(name, std::string("\x00\x02zz", 4)));
  ASSERT_TRUE(read.well_formed);
  EXPECT_EQ(read.elements.size(), 18u);
  EXPECT_EQ(read.text.at("WLANProfile/SSIDConfig/SSID/hex"), hex_of(name)) << "the SSID's bytes go to Windows exactly";
  // Connecting and deleting go by profile name, so the name in the document must equal what
  // profile_name_for gives, even for such bytes.
  EXPECT_EQ(read.text.at("WLANProfile/name"), profile_name_for(name));
}

TEST(ProfileXml, EscapesTheAmpersandOnce) {
  // The ampersand of "&amp;" is escaped like any other, giving "&amp;amp;", but those that
  // escaping adds are not: "<" must end as "&lt;", never as "&amp;lt;".
  EXPECT_EQ(xml_escape("a&amp;<b>\"c'"), "a&amp;amp;&lt;b&gt;&quot;c&apos;");
}

}  // namespace
}  // namespace quillimar::win::wifi
