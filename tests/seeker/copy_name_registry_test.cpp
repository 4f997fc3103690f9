/*
 * Checks how name clashes between copies are settled: choose proposes a name for a source,
 * mark_written records which source holds it, and a name held by another source gets the first
 * free number from 2 up. Choosing alone reserves nothing in these tests; a name counts as taken
 * once it is marked.
 */
#include "copy_name_registry.hpp"

#include <gtest/gtest.h>

namespace morwick {
namespace {

TEST(CopyNameRegistry, NameTakenByAnotherSourceGetsTheFirstFreeNumber) {
  CopyNameRegistry names;
  const std::string name = "21_04_0501002_37_a.xml";

  EXPECT_EQ(names.choose(name, "x/a.xml"), name);
  names.mark_written(name, "x/a.xml");
  EXPECT_EQ(names.choose(name, "x/a.xml"), name);  // the same source writes over its own copy

  EXPECT_EQ(names.choose(name, "y/a.xml"), "21_04_0501002_37_a (2).xml");
  names.mark_written("21_04_0501002_37_a (2).xml", "y/a.xml");
  EXPECT_EQ(names.choose(name, "z/a.xml"), "21_04_0501002_37_a (3).xml");
}

TEST(CopyNameRegistry, SkipsNumberedNamesAlreadyWritten) {
  CopyNameRegistry names;
  names.mark_written("21_04_0501002_37_a.xml", "x/a.xml");
  // A source really named "a (2).xml" took the first numbered name by itself.
  names.mark_written("21_04_0501002_37_a (2).xml", "x/a (2).xml");

  EXPECT_EQ(names.choose("21_04_0501002_37_a.xml", "y/a.xml"), "21_04_0501002_37_a (3).xml");
  // The existing number is treated as part of the name: "a (2)" becomes "a (2) (2)", not "a (3)".
  EXPECT_EQ(names.choose("21_04_0501002_37_a (2).xml", "y/a (2).xml"), "21_04_0501002_37_a (2) (2).xml");
}

TEST(CopyNameRegistry, NumberGoesBeforeTheLastExtensionOnly) {
  CopyNameRegistry names;
  names.mark_written("21_04_0501002_37_a.b.XML", "x/a.b.XML");

  EXPECT_EQ(names.choose("21_04_0501002_37_a.b.XML", "y/a.b.XML"), "21_04_0501002_37_a.b (2).XML");
}

}  // namespace
}  // namespace morwick
