#include "text/caseless_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <utility>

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
    // Eight ASCII letters against a sign that lowers to one (U+212A, the kelvin): taken whole in
    // one and letter by letter in the other.
    {"21_04_0501002_37_ABCDEFGk_xyz.xml", "21_04_0501002_37_abcdefg\xE2\x84\xAA_XYZ.XML"},
    {"Выписка из ЕГРН 21_04_0501002_37 (2).XML", "выписка из егрн 21_04_0501002_37 (2).xml"},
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

// Every letter of the scripts a name may hold (Latin, Greek, Cyrillic and their extensions)
// compares and hashes like its lower-casing.
TEST(CaselessText, EveryLetterIsTakenAsItsLowerCasing) {
  for (const auto& [first, last] : {std::pair<char32_t, char32_t>{0x80, 0x58F},
                                    {0x1E00, 0x1FFF},
                                    {0x2C00, 0x2C7F},
                                    {0xA640, 0xA69F},
                                    {0x10400, 0x1044F}}) {
    for (char32_t c = first; c <= last; ++c) {
      if (c >= 0xD800 && c <= 0xDFFF) continue;
      std::string text = "A_";
      append_utf8(text, c);
      text += ".XML";
      const std::string lowered = to_lower_unicode(text);
      ASSERT_TRUE(CaselessEqual{}(text, lowered)) << std::hex << static_cast<unsigned>(c);
      ASSERT_EQ(CaselessHash{}(text), CaselessHash{}(lowered)) << std::hex << static_cast<unsigned>(c);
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
