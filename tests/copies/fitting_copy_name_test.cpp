/*
 * Checks how a copy name is built from a number and a source name and made to fit a limit in
 * bytes. When it is too long, the middle of the source name gives way to "…", while the prefix,
 * the copy number and the last extension stay whole. A second group of cases checks that
 * characters Windows does not allow in names are replaced on every platform.
 */
#include "copies/fitting_copy_name.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/case_name.hpp"

namespace morwick {
namespace {

constexpr const char* N = "21:04:0501002:37";  // prefix "21_04_0501002_37_": 17 bytes

// One name to build. The limit is in bytes of UTF-8, where a Cyrillic letter takes two and "…"
// three; copy number 1 adds nothing to the name.
struct FitCase {
  const char* name;
  std::string source_name;
  unsigned long copy_number;
  std::size_t limit;
  std::string expected;

  friend void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }
};

class FittingCopyName : public ::testing::TestWithParam<FitCase> {};

TEST_P(FittingCopyName, CutsTheMiddleOfTheSourceNameOnly) {
  const FitCase& c = GetParam();
  const std::string name = fitting_copy_name(N, c.source_name, c.copy_number, c.limit);

  EXPECT_EQ(name, c.expected);
  // Not needed once the names are equal, but it catches a case whose expected name is itself over
  // the limit.
  EXPECT_LE(name.size(), c.limit);
}

// With a limit of 32 the prefix takes 17 bytes, "…" 3 and ".xml" 4, which leaves 8: four for the
// head and four for the tail. " (2)" takes 4 more. An odd byte goes to the head, as in 116 and
// 115. Where half of the room would split a letter, the head takes less and the tail gets the
// rest: of 6 bytes "а" uses 2 and "ий" 4.
INSTANTIATE_TEST_SUITE_P(
    CopyNames, FittingCopyName,
    ::testing::Values(
        FitCase{"fits_unchanged", "abcdefghijkl.xml", 1, 33, "21_04_0501002_37_abcdefghijkl.xml"},
        FitCase{"one_byte_too_long", "abcdefghijkl.xml", 1, 32, "21_04_0501002_37_abcd…ijkl.xml"},
        FitCase{"head_and_tail_kept", "abcdefghijkl.xml", 1, 30, "21_04_0501002_37_abc…jkl.xml"},
        FitCase{"copy_number_kept", "abcdefghijkl.xml", 2, 30, "21_04_0501002_37_a…l (2).xml"},
        FitCase{"copy_number_before_the_last_extension", "a.b.xml", 3, 255, "21_04_0501002_37_a.b (3).xml"},
        FitCase{"copy_number_at_the_end_without_extension", "readme", 2, 255, "21_04_0501002_37_readme (2)"},
        FitCase{"cut_on_character_boundaries", "абвгдежзий.xml", 1, 30, "21_04_0501002_37_а…ий.xml"},
        FitCase{"longest_name_of_ext4", std::string(234, 'x') + ".xml", 1, kFileNameLimit,
                "21_04_0501002_37_" + std::string(234, 'x') + ".xml"},
        FitCase{"source_name_of_255_bytes", std::string(251, 'x') + ".xml", 1, kFileNameLimit,
                "21_04_0501002_37_" + std::string(116, 'x') + "…" + std::string(115, 'x') + ".xml"}),
    testing::name_of_case<FitCase>);

struct SafeCase {
  const char* name;
  std::string source_name;
  std::string expected;

  friend void PrintTo(const SafeCase& c, std::ostream* os) { *os << c.name; }
};

class SafeCopyName : public ::testing::TestWithParam<SafeCase> {};

// Names an archive (or a Linux folder) may hold that Windows cannot: the copy is named alike
// on every system.
TEST_P(SafeCopyName, ReplacesWhatWindowsCannotHold) {
  // Copy number and limit are left at their defaults; these names are short, so nothing but the
  // replacement changes them.
  EXPECT_EQ(fitting_copy_name(N, GetParam().source_name), GetParam().expected);
  // The quick test says the same as the replacement (a renamed copy is told in the report).
  EXPECT_EQ(is_windows_safe_name(GetParam().source_name),
            windows_safe_name(GetParam().source_name) == GetParam().source_name);
}

// Each character that is not allowed becomes one "_", so the name keeps its length in characters.
// Dots and spaces at the end are dropped instead, since Windows does not keep them there. Letters
// outside ASCII and "№" stay.
INSTANTIATE_TEST_SUITE_P(
    Names, SafeCopyName,
    ::testing::Values(SafeCase{"question_mark", "q?.xml", "21_04_0501002_37_q_.xml"},
                      SafeCase{"star", "st*r.xml", "21_04_0501002_37_st_r.xml"},
                      SafeCase{"less_and_greater", "lt<gt>.xml", "21_04_0501002_37_lt_gt_.xml"},
                      SafeCase{"pipe_and_quote", "pi|pe\"q.xml", "21_04_0501002_37_pi_pe_q.xml"},
                      SafeCase{"colon_and_backslash", "a:b\\c.xml", "21_04_0501002_37_a_b_c.xml"},
                      SafeCase{"tab_and_control", "t\tc\x01.xml", "21_04_0501002_37_t_c_.xml"},
                      SafeCase{"trailing_dots_and_spaces", "odd.xml. .", "21_04_0501002_37_odd.xml"},
                      SafeCase{"cyrillic_untouched", "Выписка №5.xml", "21_04_0501002_37_Выписка №5.xml"}),
    testing::name_of_case<SafeCase>);

}  // namespace
}  // namespace morwick
