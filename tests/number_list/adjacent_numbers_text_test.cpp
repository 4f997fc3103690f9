// The other numbers of a file, as a row of the updated workbook gets them: whole when they
// fit a cell, otherwise cut with a mark, and one shared text for the rows past the cut.
#include "number_list/adjacent_numbers_text.hpp"

#include <gtest/gtest.h>

#include <ostream>

#include "support/case_name.hpp"

namespace morwick::testing {
namespace {

struct AdjacentCase {
  const char* name;
  std::vector<std::string_view> numbers;
  std::size_t cell_limit;
  std::size_t index;
  std::string text;
  bool shared;

  friend void PrintTo(const AdjacentCase& c, std::ostream* os) { *os << c.name; }
};

class AdjacentNumbers : public ::testing::TestWithParam<AdjacentCase> {};

TEST_P(AdjacentNumbers, ListsTheOthersWithinTheCell) {
  const AdjacentCase& c = GetParam();
  const AdjacentNumbersText adjacent(c.numbers, c.cell_limit);
  EXPECT_EQ(adjacent.without(c.index), c.text);
  EXPECT_LE(adjacent.without(c.index).size(), c.cell_limit);
  EXPECT_EQ(adjacent.is_shared(c.index), c.shared);
}

// "… (ещё N)" takes 14 bytes and ", " 2 more: with a cell of 30 bytes, a cut text lists
// what ends within 14 bytes.
const std::vector<std::string_view> kSeven = {"aaaa", "bbbb", "cccc", "dddd", "eeee", "ffff", "gggg"};

INSTANTIATE_TEST_SUITE_P(
    Files, AdjacentNumbers,
    ::testing::Values(AdjacentCase{"AloneInItsFile", {"1:1:1:1"}, 100, 0, "", false},
                      AdjacentCase{"FirstOfThree", {"a", "bb", "c"}, 100, 0, "bb, c", false},
                      AdjacentCase{"MiddleOfThree", {"a", "bb", "c"}, 100, 1, "a, c", false},
                      AdjacentCase{"LastOfThree", {"a", "bb", "c"}, 100, 2, "a, bb", false},
                      AdjacentCase{"ExactlyFillsTheCell", {"aaaa", "bbbb", "cccc"}, 10, 0, "bbbb, cccc", false},
                      AdjacentCase{"CutUsesTheRoomOfTheOwnNumber", kSeven, 30, 0, "bbbb, cccc, … (ещё 4)", false},
                      AdjacentCase{"OwnNumberInsideTheCut", kSeven, 30, 1, "aaaa, cccc, … (ещё 4)", false},
                      AdjacentCase{"OwnNumberRightAfterTheCut", kSeven, 30, 2, "aaaa, bbbb, … (ещё 4)", false},
                      AdjacentCase{"PastTheCutSharesOneText", kSeven, 30, 6, "aaaa, bbbb, … (ещё 4)", true},
                      AdjacentCase{"NoNumberFitsBesideTheMark",
                                   {"aaaaaaaaaaaaaaaaaaaa", "bbbbbbbbbbbbbbbbbbbb", "cccccccccccccccccccc"},
                                   30,
                                   2,
                                   "… (ещё 2)",
                                   true}),
    testing::name_of_case<AdjacentCase>);

}  // namespace
}  // namespace morwick::testing
