/*
 * Checks which part of a path text counts as its name under POSIX and under Windows rules. The
 * rules are an argument, not a property of the build, so one system can test both. A single
 * parameterized test passes each case's path and rules to last_path_component and compares the
 * text returned.
 */
#include "run/last_path_component.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace morwick {
namespace {

struct ComponentCase {
  const char* path;
  PathRules rules;
  const char* expected;

  // GoogleTest finds this through the argument's type and prints the path for a failing case
  // instead of the struct's bytes.
  friend void PrintTo(const ComponentCase& c, std::ostream* os) { *os << c.path; }
};

class LastPathComponentTest : public ::testing::TestWithParam<ComponentCase> {};

TEST_P(LastPathComponentTest, TakesTheNameUnderItsRules) {
  EXPECT_EQ(last_path_component(GetParam().path, GetParam().rules), GetParam().expected);
}

// Under Windows rules either slash and a drive's colon end the prefix, so "C:numbers.xlsx" gives
// "numbers.xlsx". A bare server and share is a root without a name and gives an empty text.
INSTANTIATE_TEST_SUITE_P(
    Cases, LastPathComponentTest,
    ::testing::Values(ComponentCase{"numbers.xlsx", PathRules::posix, "numbers.xlsx"},
                      ComponentCase{"/home/анна/списки/номера.xlsx", PathRules::posix, "номера.xlsx"},
                      // A backslash is an ordinary character of a POSIX name.
                      ComponentCase{"C:\\lists\\numbers.xlsx", PathRules::posix, "C:\\lists\\numbers.xlsx"},
                      ComponentCase{"lists/", PathRules::posix, ""},
                      ComponentCase{"C:\\lists\\numbers.xlsx", PathRules::windows, "numbers.xlsx"},
                      ComponentCase{"C:/lists/numbers.xlsx", PathRules::windows, "numbers.xlsx"},
                      ComponentCase{"C:\\lists/sub\\numbers.xls", PathRules::windows, "numbers.xls"},
                      ComponentCase{"C:numbers.xlsx", PathRules::windows, "numbers.xlsx"},
                      ComponentCase{"\\\\server\\share\\lists\\n.xlsx", PathRules::windows, "n.xlsx"},
                      ComponentCase{"\\\\server\\share", PathRules::windows, ""},
                      ComponentCase{"numbers.xlsx", PathRules::windows, "numbers.xlsx"},
                      ComponentCase{"", PathRules::windows, ""}));

}  // namespace
}  // namespace morwick
