#include "text/caseless_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

#include "text/unicode_text.hpp"

namespace morwick {
namespace {

struct CaselessCase {
  std::string a;
  std::string b;
};

// Pairs of names, alike and unlike, that reach the ASCII path, the Unicode path, and the
// letters whose lower-casing takes another number of bytes.
const CaselessCase kCases[] = {
    {"21_04_a.XML", "21_04_a.xml"},
    {"21_04_a.xml", "21_04_b.xml"},
    {"", ""},
    {"a", ""},
    {"Выписка.XML", "выписка.xml"},
    {"Выписка.xml", "Выпаска.xml"},
    {"ВЫПИСКА", "выписка"},
    {"\xC4\xB0stanbul", "i\xCC\x87stanbul"},  // U+0130 lowers to i and a combining dot
    {"\xC8\xBA", "\xE2\xB1\xA5"},             // U+023A lowers to U+2C65, a byte longer
    {"a\xFF", "A\xFF"},                       // bytes that are not UTF-8 stay as they are
    {"a\xFF", "a\xFE"},
    {"file (2).xml", "FILE (2).XML.sig"},
};

TEST(CaselessText, AgreesWithTheLowerCasing) {
  for (const CaselessCase& c : kCases) {
    SCOPED_TRACE(c.a + " | " + c.b);
    const bool alike = to_lower_unicode(c.a) == to_lower_unicode(c.b);
    EXPECT_EQ(CaselessEqual{}(c.a, c.b), alike);
    EXPECT_EQ(CaselessEqual{}(c.b, c.a), alike);
    if (alike) {
      EXPECT_EQ(CaselessHash{}(c.a), CaselessHash{}(c.b));
    }
  }
}

TEST(CaselessText, FindsANameInATableWithoutLoweringIt) {
  const std::unordered_set<std::string, CaselessHash, CaselessEqual> names = {"21_04_Выписка (2).xml"};
  EXPECT_TRUE(names.contains(std::string_view("21_04_ВЫПИСКА (2).XML")));
  EXPECT_FALSE(names.contains(std::string_view("21_04_ВЫПИСКА (3).XML")));
}

}  // namespace
}  // namespace morwick
