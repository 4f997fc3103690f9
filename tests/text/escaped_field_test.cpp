// A text as one field of a tab-separated line, and back.
#include "text/escaped_field.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/case_name.hpp"

namespace morwick {
namespace {

struct FieldCase {
  const char* name;
  std::string text;
  std::string field;
};

class EscapedField : public ::testing::TestWithParam<FieldCase> {};

TEST_P(EscapedField, StaysOneFieldAndComesBackWhole) {
  std::string line = "before\t";
  append_escaped_field(line, GetParam().text);
  // The prefix already ends in a real tab, so comparing the whole line also shows that appending
  // keeps what the line held and adds no separator of its own.
  EXPECT_EQ(line, "before\t" + GetParam().field);
  EXPECT_EQ(unescaped_field(GetParam().field), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EscapedField,
    ::testing::Values(FieldCase{"Plain", "Выписки/a.xml", "Выписки/a.xml"}, FieldCase{"Empty", "", ""},
                      FieldCase{"WindowsPath", "D:\\Выписки\\a.xml", "D:\\\\Выписки\\\\a.xml"},
                      FieldCase{"BreaksTheLine", "a\tb\nc\rd", "a\\tb\\nc\\rd"},
                      FieldCase{"BackslashBeforeALetter", "\\t is not a tab", "\\\\t is not a tab"}),
    testing::name_of_case<FieldCase>);

TEST(EscapedField, ABackslashThatStartsNoEscapeIsNoField) {
  // A backslash can fail in two ways: before a letter that names no escape, as in `\q`, and as the
  // last character with nothing after it. Both give an empty optional, not a partly unescaped
  // text.
  EXPECT_FALSE(unescaped_field("a\\qb").has_value());
  EXPECT_FALSE(unescaped_field("ends in \\").has_value());
}

}  // namespace
}  // namespace morwick
