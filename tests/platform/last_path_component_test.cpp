/*
 * Checks which part of a path counts as its last name under POSIX and under Windows rules. Each
 * table row holds a path, the rules to apply and the expected name, and the single test body
 * compares them.
 */
#include "platform/last_path_component.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/case_name.hpp"

namespace morwick {
namespace {

struct ComponentCase {
  const char* name;
  const char* path;
  // Passed with the path instead of following from the platform, so the Windows rows run on POSIX
  // systems too, and the other way round.
  PathRules rules;
  const char* expected;

  friend void PrintTo(const ComponentCase& c, std::ostream* os) { *os << c.name; }
};

class LastPathComponentTest : public ::testing::TestWithParam<ComponentCase> {};

TEST_P(LastPathComponentTest, TakesTheNameUnderItsRules) {
  EXPECT_EQ(last_path_component(GetParam().path, GetParam().rules), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LastPathComponentTest,
    ::testing::Values(
        ComponentCase{"PosixBareName", "numbers.xlsx", PathRules::posix, "numbers.xlsx"},
        ComponentCase{"PosixCyrillicPath", "/home/анна/списки/номера.xlsx", PathRules::posix, "номера.xlsx"},
        // A backslash is an ordinary character of a POSIX name.
        ComponentCase{"PosixBackslashIsOrdinary", "C:\\lists\\numbers.xlsx", PathRules::posix,
                      "C:\\lists\\numbers.xlsx"},
        ComponentCase{"PosixTrailingSlash", "lists/", PathRules::posix, ""},
        ComponentCase{"WindowsBackslashes", "C:\\lists\\numbers.xlsx", PathRules::windows, "numbers.xlsx"},
        ComponentCase{"WindowsForwardSlashes", "C:/lists/numbers.xlsx", PathRules::windows, "numbers.xlsx"},
        ComponentCase{"WindowsMixedSeparators", "C:\\lists/sub\\numbers.xls", PathRules::windows, "numbers.xls"},
        ComponentCase{"WindowsDriveRelative", "C:numbers.xlsx", PathRules::windows, "numbers.xlsx"},
        ComponentCase{"WindowsUncPath", "\\\\server\\share\\lists\\n.xlsx", PathRules::windows, "n.xlsx"},
        ComponentCase{"WindowsUncShareOnly", "\\\\server\\share", PathRules::windows, ""},
        ComponentCase{"WindowsBareName", "numbers.xlsx", PathRules::windows, "numbers.xlsx"},
        ComponentCase{"WindowsEmpty", "", PathRules::windows, ""}),
    testing::name_of_case<ComponentCase>);

}  // namespace
}  // namespace morwick
