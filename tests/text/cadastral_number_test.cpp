/*
 * Checks how cadastral numbers are recognised as a whole text, recognised after trimming, found
 * inside longer text and turned into file names for copies. The tables pin down a number as four
 * groups of 1-2, 1-2, 6-8 and 1-5 digits joined by ASCII colons, with decimal digits of other
 * scripts accepted. Each table runs through its own parameterized fixture, and the case's name
 * field labels the instance. Search results pass through all_matches, which collects them for
 * comparison, and one test feeds them back into the whole-text check so that the two definitions
 * of a number cannot drift apart.
 */
#include "text/cadastral_number.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/case_name.hpp"

namespace morwick {
namespace {

// The text is matched as a whole: a number with anything before or after it is expected to fail,
// except for a single line feed at the end.
struct WellFormedCase {
  const char* name;
  std::string text;
  bool well_formed;

  // GoogleTest finds this friend by argument-dependent lookup and prints the short name instead of
  // the bytes of the struct.
  friend void PrintTo(const WellFormedCase& c, std::ostream* os) { *os << c.name; }
};

class WellFormedTest : public ::testing::TestWithParam<WellFormedCase> {};

TEST_P(WellFormedTest, FollowsTheFourGroups) {
  // The text is streamed as well because PrintTo shows only the case name.
  EXPECT_EQ(is_well_formed_cadastral_number(GetParam().text), GetParam().well_formed) << GetParam().text;
  // A reader's search gives the same answer with the buffer it keeps, after a match and after none.
  CadastralNumberSearch search;
  EXPECT_EQ(search.is_well_formed(GetParam().text), GetParam().well_formed) << GetParam().text;
  // A known match and then a known non-match run between the two checks of the case's text, so
  // anything the search object carried over from either would show as a changed answer below.
  EXPECT_TRUE(search.is_well_formed("21:04:0501002:37"));
  EXPECT_FALSE(search.is_well_formed("21:04:0501002"));
  EXPECT_EQ(search.is_well_formed(GetParam().text), GetParam().well_formed) << GetParam().text;
}

// Arabic-Indic digits (U+0660..U+0669) and fullwidth digits (U+FF10..U+FF19) are Nd.
INSTANTIATE_TEST_SUITE_P(Texts, WellFormedTest,
                         ::testing::Values(WellFormedCase{"typical", "21:04:0501002:37", true},
                                           WellFormedCase{"shortest", "1:1:123456:1", true},
                                           WellFormedCase{"longest", "12:12:12345678:12345", true},
                                           WellFormedCase{"first_group_too_long", "123:04:0501002:37", false},
                                           WellFormedCase{"second_group_too_long", "21:045:0501002:37", false},
                                           WellFormedCase{"third_group_too_short", "21:04:05010:37", false},
                                           WellFormedCase{"third_group_too_long", "21:04:050100234:37", false},
                                           WellFormedCase{"last_group_too_long", "21:04:0501002:123456", false},
                                           WellFormedCase{"empty_group", "21::0501002:37", false},
                                           WellFormedCase{"three_groups", "21:04:0501002", false},
                                           WellFormedCase{"five_groups", "21:04:0501002:37:1", false},
                                           WellFormedCase{"arabic_indic_digits", "٢١:٠٤:٠٥٠١٠٠٢:٣٧", true},
                                           WellFormedCase{"fullwidth_digits", "２１:０４:０５０１００２:３７", true},
                                           WellFormedCase{"mixed_scripts", "2١:04:05０1002:37", true},
                                           WellFormedCase{"superscript_two_is_not_nd", "²1:04:0501002:37", false},
                                           WellFormedCase{"roman_numeral_is_not_nd", "Ⅻ:04:0501002:37", false},
                                           WellFormedCase{"fullwidth_colon", "21：04:0501002:37", false},
                                           WellFormedCase{"one_trailing_line_feed", "21:04:0501002:37\n", true},
                                           WellFormedCase{"two_trailing_line_feeds", "21:04:0501002:37\n\n", false},
                                           WellFormedCase{"trailing_carriage_return", "21:04:0501002:37\r", false},
                                           WellFormedCase{"trailing_crlf", "21:04:0501002:37\r\n", false},
                                           WellFormedCase{"leading_line_feed", "\n21:04:0501002:37", false},
                                           WellFormedCase{"surrounding_space_is_not_trimmed", " 21:04:0501002:37",
                                                          false},
                                           WellFormedCase{"trailing_text", "21:04:0501002:37 (old)", false},
                                           WellFormedCase{"right_number", "21:04:0501002:37-21/040/2020-1", false},
                                           WellFormedCase{"invalid_utf8", "21:04:0501002:37\xff", false},
                                           WellFormedCase{"empty", "", false}),
                         testing::name_of_case<WellFormedCase>);

// No-break space (U+00A0) and ideographic space (U+3000) are trimmed like ASCII blanks, but zero
// width space (U+200B) is not, so it stays in front of the number and spoils it. Blanks alone trim
// down to an empty text, which is not a number.
TEST(WellFormedAfterTrimTest, TrimsBeforeTesting) {
  EXPECT_TRUE(is_well_formed_after_trim(" \t21:04:0501002:37\u00A0\n"));
  EXPECT_TRUE(is_well_formed_after_trim("\u300021:04:0501002:37\u3000"));
  EXPECT_FALSE(is_well_formed_after_trim("\u200B21:04:0501002:37"));
  EXPECT_FALSE(is_well_formed_after_trim("   "));
}

struct SearchCase {
  const char* name;
  std::string text;
  // Expected matches in text order; an empty list means that nothing may be found.
  std::vector<std::string> matches;

  friend void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }
};

// Copies each match into a string of its own, so the result does not depend on text staying alive.
// A new search object per call keeps the cases independent.
std::vector<std::string> all_matches(std::string_view text) {
  CadastralNumberSearch search;
  std::vector<std::string> matches;
  search.for_each_match(text, [&](std::string_view match) { matches.emplace_back(match); });
  return matches;
}

class SearchTest : public ::testing::TestWithParam<SearchCase> {};

// In "121:04:0501002:37" no match can start at the first 1, since a first group holds at most two
// digits, so the leftmost match starts at the 2. In "1:1:111111:1:1:222222:2" the first match uses
// up the fourth group, and the remaining ":1:222222:2" has only three groups, so the overlapping
// second number is not reported.
TEST_P(SearchTest, FindsLeftmostGreedyNonOverlappingMatches) {
  EXPECT_EQ(all_matches(GetParam().text), GetParam().matches);
}

// The literal with invalid bytes is split after \xff because a \x escape takes in every hex digit
// that follows and would swallow the 21.
INSTANTIATE_TEST_SUITE_P(
    Texts, SearchTest,
    ::testing::Values(
        SearchCase{"none", "no numbers here: at all", {}},
        SearchCase{"embedded_in_prose", "участок 21:04:0501002:37, право", {"21:04:0501002:37"}},
        SearchCase{"right_number", "21:04:0501002:37-21/040/2020-1", {"21:04:0501002:37"}},
        SearchCase{"two_separated", "21:04:0501002:37; 21:04:0501002:38", {"21:04:0501002:37", "21:04:0501002:38"}},
        // The last group takes up to five digits and the search resumes after it.
        SearchCase{"run_together", "21:04:0501002:3721:04:0501002:38", {"21:04:0501002:3721"}},
        SearchCase{"starts_inside_digit_run", "121:04:0501002:37", {"21:04:0501002:37"}},
        SearchCase{"ends_inside_digit_run", "21:04:0501002:3712345", {"21:04:0501002:37123"}},
        SearchCase{"third_group_greedy", "1:2:12345678:9", {"1:2:12345678:9"}},
        SearchCase{"one_digit_groups", "1:04:0501002:37", {"1:04:0501002:37"}},
        SearchCase{"nine_digit_block", "21:04:050100234:37", {}}, SearchCase{"block_number_alone", "21:04:0501002", {}},
        SearchCase{"unicode_digits_kept", "№ ٢١:٠٤:٠٥٠١٠٠٢:٣٧.", {"٢١:٠٤:٠٥٠١٠٠٢:٣٧"}},
        SearchCase{"invalid_utf8_around",
                   "\xff"
                   "21:04:0501002:37\xfe",
                   {"21:04:0501002:37"}},
        SearchCase{"colon_separated_list", "1:1:111111:1:1:222222:2", {"1:1:111111:1"}}),
    testing::name_of_case<SearchCase>);

TEST(SearchTest, ReportsMatchesAsViewsInTextOrder) {
  CadastralNumberSearch search;
  // The larger number comes first, so sorted output would fail the test.
  const std::string text = "a 21:04:0501002:38 b 21:04:0501002:37";
  std::vector<std::string> seen;
  search.for_each_match(text, [&](std::string_view match) {
    // A view into the text cannot start before its first byte.
    EXPECT_GE(match.data(), text.data());
    seen.emplace_back(match);
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"21:04:0501002:38", "21:04:0501002:37"}));
}

TEST(SearchTest, EveryMatchIsWellFormed) {
  // Digit runs longer than a group allows force cuts. The first match stops after five digits of
  // 345678, giving 12:34:56789012:34567, and the search resumes at the 8 left over, which starts
  // 8:9:0123456:1. The Arabic-Indic number likewise loses its sixth last digit.
  const std::string text = "12:34:56789012:345678:9:0123456:1 ٠١:٢:٣٤٥٦٧٨:٩٠١٢٣٤ 1:1:1234567:12345";
  for (const std::string& match : all_matches(text)) EXPECT_TRUE(is_well_formed_cadastral_number(match)) << match;
}

struct CopyNameCase {
  const char* name;
  std::string number;
  std::string file_name;
  std::string copy_name;

  friend void PrintTo(const CopyNameCase& c, std::ostream* os) { *os << c.name; }
};

class CopyNameTest : public ::testing::TestWithParam<CopyNameCase> {};

// Only the number's colons become underscores: 1:1:123456:1 with a:b.xml gives
// 1_1_123456_1_a:b.xml. Digits are kept in their own script, so the same number written in two
// scripts gives two different copy names.
TEST_P(CopyNameTest, ReplacesColonsAndAppendsTheFileName) {
  EXPECT_EQ(make_copy_name(GetParam().number, GetParam().file_name), GetParam().copy_name);
}

INSTANTIATE_TEST_SUITE_P(
    Names, CopyNameTest,
    ::testing::Values(CopyNameCase{"plain", "21:04:0501002:37", "a.xml", "21_04_0501002_37_a.xml"},
                      CopyNameCase{"case_and_extension_kept", "21:04:0501002:37", "Выписка.XML",
                                   "21_04_0501002_37_Выписка.XML"},
                      CopyNameCase{"unicode_digits_kept", "٢١:٠٤:٠٥٠١٠٠٢:٣٧", "b.xml", "٢١_٠٤_٠٥٠١٠٠٢_٣٧_b.xml"},
                      CopyNameCase{"colons_in_file_name_untouched", "1:1:123456:1", "a:b.xml", "1_1_123456_1_a:b.xml"}),
    testing::name_of_case<CopyNameCase>);

}  // namespace
}  // namespace morwick
