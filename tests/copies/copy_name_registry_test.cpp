/*
 * Checks how copies of different sources are kept from sharing one name. A test asks choose for a
 * name and tells mark_written which source took it; later calls of choose then give the same
 * source its name again and any other source the first free number. Names that differ in letter
 * case alone count as one.
 */
#include "copies/copy_name_registry.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/case_name.hpp"

namespace morwick {
namespace {

constexpr const char* N = "21:04:0501002:37";

TEST(CopyNameRegistry, NameTakenByAnotherSourceGetsTheFirstFreeNumber) {
  CopyNameRegistry names;
  const std::string name = "21_04_0501002_37_a.xml";

  EXPECT_EQ(names.choose(N, "a.xml", "x/a.xml"), name);
  names.mark_written(CopyNameRegistry::name_of(name), "x/a.xml");
  EXPECT_EQ(names.choose(N, "a.xml", "x/a.xml"), name);  // the same source writes over its own copy

  // The number starts at 2, the copy without one being the first.
  EXPECT_EQ(names.choose(N, "a.xml", "y/a.xml"), "21_04_0501002_37_a (2).xml");
  names.mark_written(CopyNameRegistry::name_of("21_04_0501002_37_a (2).xml"), "y/a.xml");
  EXPECT_EQ(names.choose(N, "a.xml", "z/a.xml"), "21_04_0501002_37_a (3).xml");
}

TEST(CopyNameRegistry, SkipsNumberedNamesAlreadyWritten) {
  CopyNameRegistry names;
  names.mark_written(CopyNameRegistry::name_of("21_04_0501002_37_a.xml"), "x/a.xml");
  // A source really named "a (2).xml" took the first numbered name by itself.
  names.mark_written(CopyNameRegistry::name_of("21_04_0501002_37_a (2).xml"), "x/a (2).xml");

  EXPECT_EQ(names.choose(N, "a.xml", "y/a.xml"), "21_04_0501002_37_a (3).xml");
  // The source's own "(2)" is part of its name and is not counted on: a second number follows it,
  // instead of "a (3).xml".
  EXPECT_EQ(names.choose(N, "a (2).xml", "y/a (2).xml"), "21_04_0501002_37_a (2) (2).xml");
}

TEST(CopyNameRegistry, NumberGoesBeforeTheLastExtensionOnly) {
  CopyNameRegistry names;
  names.mark_written(CopyNameRegistry::name_of("21_04_0501002_37_a.b.XML"), "x/a.b.XML");

  EXPECT_EQ(names.choose(N, "a.b.XML", "y/a.b.XML"), "21_04_0501002_37_a.b (2).XML");
}

struct LetterCaseCase {
  const char* name;
  const char* first_source;
  const char* second_source;
  const char* second_copy;

  // Shows the case by its name in gtest's messages, instead of the bytes of its pointers.
  friend void PrintTo(const LetterCaseCase& c, std::ostream* os) { *os << c.name; }
};

class NamesDifferingInLetterCase : public ::testing::TestWithParam<LetterCaseCase> {};

// FAT and exFAT drives and network shares hold one file for both names, on Linux too.
TEST_P(NamesDifferingInLetterCase, AreOneNameOnEveryPlatform) {
  const LetterCaseCase& c = GetParam();
  CopyNameRegistry names;
  const std::string first_source = std::string("x/") + c.first_source;
  const std::string first = names.choose(N, c.first_source, first_source);
  names.mark_written(CopyNameRegistry::name_of(first), first_source);

  EXPECT_EQ(names.choose(N, c.second_source, std::string("y/") + c.second_source), c.second_copy);
}

// The second copy keeps the spelling of its own source: after Case.xml, case.xml becomes "case
// (2).xml", not "Case (2).xml". The last case is the counterpart, where different names get no
// number.
INSTANTIATE_TEST_SUITE_P(
    CopyNameRegistry, NamesDifferingInLetterCase,
    ::testing::Values(LetterCaseCase{"latin", "Case.xml", "case.xml", "21_04_0501002_37_case (2).xml"},
                      LetterCaseCase{"extension", "a.XML", "a.xml", "21_04_0501002_37_a (2).xml"},
                      LetterCaseCase{"cyrillic", "Выписка.xml", "ВЫПИСКА.xml", "21_04_0501002_37_ВЫПИСКА (2).xml"},
                      LetterCaseCase{"different_names", "a.xml", "b.xml", "21_04_0501002_37_b.xml"}),
    testing::name_of_case<LetterCaseCase>);

}  // namespace
}  // namespace morwick
