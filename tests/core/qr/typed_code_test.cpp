#include <gtest/gtest.h>

#include <set>

#include "core/qr/own_code.h"
#include "core/qr/typed_code.h"

namespace quillimar::qr {
namespace {

// Lower case is raised and characters outside the alphabet are left out, so a typed 'O' is never
// turned into another character. Short input comes back short.
TEST(TypedCode, NormalisesByDroppingNeverMapping) {
  struct Case {
    std::string text, normalised;
  } cases[] = {
      {"acde-fh34", "ACDEFH34"},
      {"  AC DE\tFH 34 extra", "ACDEFH34"},   // stops after eight
      {"OI0125B8GLSUVZ", ""},                  // look-alikes are dropped
      {"ACD\xC3\x89" "EFH34", "ACDEFH34"},     // non-ASCII dropped
      {"acdefh3", "ACDEFH3"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalise_typed_code(c.text), c.normalised) << c.text;
}

TEST(TypedCode, ReadsOnlyEightCharactersWithoutAScheme) {
  EXPECT_EQ(read_typed_code("acde-fh34"), "ACDEFH34");
  EXPECT_FALSE(read_typed_code("ACDEFH3"));
  EXPECT_FALSE(read_typed_code("https://ACDEFH34"));
}

TEST(TypedCode, ShowsWithADashAfterTheFourth) {
  EXPECT_EQ(show_typed_code("acdefh34"), "ACDE-FH34");
  EXPECT_EQ(show_typed_code("acdef"), "ACDE-F");
  EXPECT_EQ(show_typed_code("acd"), "ACD");
}

// The flag is the parity of the last character's place in the alphabet: odd means a PC made the
// code.
TEST(TypedCode, LastCharacterTellsWhoMadeIt) {
  EXPECT_TRUE(code_info_from_typed_code("ACDEFHJ3").made_by_pc);   // '3' is at 17
  EXPECT_FALSE(code_info_from_typed_code("ACDEFHJ4").made_by_pc);  // '4' is at 18
}

TEST(TypedCode, MadeCodesAreValidAndEndAtAnOddPosition) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string code = make_typed_code();
    ASSERT_EQ(code.size(), 8u);
    EXPECT_EQ(normalise_typed_code(code), code);
    EXPECT_EQ(typed_code_alphabet.find(code.back()) % 2, 1u) << code;
    seen.insert(code);
  }
  // The codes are random, so a few repeats among the 200 are tolerated.
  EXPECT_GT(seen.size(), 190u);
}

TEST(TypedCode, DerivesTheNetworkDeterministically) {
  const DerivedNetwork network = derive_network("ACDE3469");
  EXPECT_EQ(network.network_name, "DIRECT-3P-Quillimar");
  EXPECT_EQ(network.passphrase, "fe0808ed043a769b");
  EXPECT_EQ(network.code_secret, "8a46be69c4174defa5ed73aac9161aab");

  const CodeInfo info = code_info_from_typed_code("ACDE3469");
  EXPECT_EQ(info.network_name, network.network_name);
  EXPECT_EQ(info.port, 47575);
  EXPECT_FALSE(info.name);
  EXPECT_EQ(info.frequency, 0u);
  EXPECT_FALSE(info.phone_address);
}

TEST(TypedCodePorts, EachPortKnowsItsPlaceAndTheNextRoundTheList) {
  EXPECT_EQ(typed_code_port_index(47575), 0u);
  EXPECT_EQ(typed_code_port_index(18575), 3u);
  EXPECT_EQ(typed_code_port_index(47576), std::nullopt);
  EXPECT_EQ(typed_code_port_index(0), std::nullopt);
  EXPECT_EQ(typed_code_port_after(38575, 0), 38575);
  EXPECT_EQ(typed_code_port_after(38575, 1), 29575);
  EXPECT_EQ(typed_code_port_after(18575, 1), 47575);
  EXPECT_EQ(typed_code_port_after(29575, 6), 47575);
}

TEST(OwnNetwork, TypedCodeOnlyOnTheTypedCodePorts) {
  for (std::uint16_t port : typed_code_ports) {
    const OwnNetwork own = choose_own_network(port);
    ASSERT_TRUE(own.typed_code);
    const DerivedNetwork derived = derive_network(*own.typed_code);
    EXPECT_EQ(own.network_name, derived.network_name);
    EXPECT_EQ(own.passphrase, derived.passphrase);
    EXPECT_EQ(own.code_secret, derived.code_secret);
  }
  // Another port gets a network without a typed code. Its name is 19 characters: 7 for "DIRECT-",
  // 2 drawn from the alphabet and 10 for "-Quillimar".
  const OwnNetwork own = choose_own_network(51234);
  EXPECT_FALSE(own.typed_code);
  ASSERT_EQ(own.network_name.size(), 19u);
  EXPECT_TRUE(own.network_name.starts_with("DIRECT-"));
  EXPECT_TRUE(own.network_name.ends_with("-Quillimar"));
  EXPECT_EQ(own.passphrase.size(), 12u);
  for (char c : own.network_name.substr(7, 2) + own.passphrase)
    EXPECT_NE(network_text_alphabet.find(c), std::string_view::npos) << c;
  EXPECT_EQ(own.code_secret.size(), 32u);
}

}  // namespace
}  // namespace quillimar::qr
