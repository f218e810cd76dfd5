/*
 * Checks the catalogue text format from both sides: malformed texts must give an exact error and
 * no entries, and a well-formed one must give the expected single and plural entries. The
 * remaining tests fix what callers build on, namely that texts are views into the input, that
 * input without entries is valid, and that the category numbers are stable.
 */
#include <gtest/gtest.h>

#include "core/i18n/catalogue.h"

namespace quillimar::i18n {
namespace {

struct FailureCase {
  const char* name;
  std::string_view text;
  std::string_view error;
};

class CatalogueFailure : public ::testing::TestWithParam<FailureCase> {};

// The whole message is compared, so its wording is fixed too. The catalogue must be empty even
// when entries before the error were good, as with key a in TwoTextLinesAfterNotes.
TEST_P(CatalogueFailure, NamesTheLineAndKey) {
  const ParseResult result = parse_catalogue(GetParam().text);
  EXPECT_EQ(result.error, GetParam().error);
  EXPECT_TRUE(result.catalogue.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Parser, CatalogueFailure,
    ::testing::Values(
        FailureCase{"TextBeforeKey", "# note\n\nstray text\n## k\nx\n", "line 3: text before any key"},
        FailureCase{"TwoTextLines", "## k\none\ntwo\n", "line 3: k: more than one line of text"},
        FailureCase{"TwoTextLinesAfterNotes", "## a\nA\n# note\n## k\n# note\none\n\n  two  \n",
                    "line 8: k: more than one line of text"},
        FailureCase{"PluralWithoutBracket", "## k (plural)\none {n} file\n",
                    "line 2: k: plural lines start with [one], [other], \xE2\x80\xA6"},
        FailureCase{"PluralWithoutClosingBracket", "## k (plural)\n[one {n} file\n",
                    "line 2: k: plural lines start with [one], [other], \xE2\x80\xA6"},
        FailureCase{"UnknownCategory", "## k (plural)\n[one] a\n[several] b\n", "line 3: k: unknown plural form"},
        FailureCase{"CategoryIsCaseSensitive", "## k (plural)\n[One] a\n", "line 2: k: unknown plural form"},
        FailureCase{"SingleWithoutText", "## k\n## l\nx\n", "k: no text"},
        FailureCase{"SingleWithoutTextAtEnd", "## l\nx\n## k\n# only a note\n", "k: no text"},
        FailureCase{"PluralWithoutForms", "## k (plural)\n\n## l\nx\n", "k: no plural forms"},
        FailureCase{"KeyGivenTwice", "## k\na\n## l\nb\n## k\nc\n", "k: given twice"},
        FailureCase{"PluralKeyGivenTwice", "## k\na\n## k (plural)\n[other] b\n", "k: given twice"},
        FailureCase{"EmptyKey", "## k\na\n##   \nb\n", "line 3: a header without a key"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(CatalogueParser, ReadsSingleAndPluralEntries) {
  // Packs the tolerated variations into one text: a byte order mark before the first note, mixed
  // line endings with a doubled \r, blanks around keys and texts, no space after [other], and a
  // last line without a newline.
  const std::string_view text =
      "\xEF\xBB\xBF# opening notes\r\n"
      "## greeting\r\n"
      "# where it shows\r\n"
      "   Hello, {name}!  \r\r\n"
      "\n"
      "##   files   (plural)  \n"
      "  [one]   {n} file  \n"
      "\t[other]{n} files\n"
      "[few] {n} filesy\n"
      "## single [bracket]\n"
      "[not a plural] line";
  const ParseResult result = parse_catalogue(text);
  ASSERT_TRUE(result.ok()) << result.error;
  ASSERT_EQ(result.catalogue.size(), 3u);

  EXPECT_EQ(std::get<std::string_view>(result.catalogue.at("greeting")), "Hello, {name}!");
  // Brackets have meaning only under a plural header; in a single entry they are plain text, in
  // the key as well.
  EXPECT_EQ(std::get<std::string_view>(result.catalogue.at("single [bracket]")), "[not a plural] line");

  // The forms keep the order of the file, not that of the enum: few is written last and comes
  // last, although its number is lower than that of other.
  const auto& forms = std::get<std::vector<PluralForm>>(result.catalogue.at("files"));
  ASSERT_EQ(forms.size(), 3u);
  EXPECT_EQ(forms[0].category, PluralCategory::one);
  EXPECT_EQ(forms[0].text, "{n} file");
  EXPECT_EQ(forms[1].category, PluralCategory::other);
  EXPECT_EQ(forms[1].text, "{n} files");
  EXPECT_EQ(forms[2].category, PluralCategory::few);
}

// The input is a named string because the views would dangle if it were destroyed before they are
// read. Both ends of the value must lie within its buffer, which a copied text would not satisfy.
TEST(CatalogueParser, TextsAreViewsIntoTheGivenText) {
  const std::string text = "## k\nvalue\n";
  const ParseResult result = parse_catalogue(text);
  const auto value = std::get<std::string_view>(result.catalogue.at("k"));
  EXPECT_GE(value.data(), text.data());
  EXPECT_LE(value.data() + value.size(), text.data() + text.size());
}

TEST(CatalogueParser, EmptyTextIsAnEmptyCatalogue) {
  EXPECT_TRUE(parse_catalogue("").ok());
  EXPECT_TRUE(parse_catalogue("# only notes\n\n   \n").catalogue.empty());
}

// The cast ties the numbers 0 to 5 to these names, so reordering the enum breaks this test.
TEST(CatalogueParser, CategoryNumbersFollowTheFormat) {
  const std::string_view names[] = {"zero", "one", "two", "few", "many", "other"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(category_name(static_cast<PluralCategory>(i)), names[i]);
}

}  // namespace
}  // namespace quillimar::i18n
