// The record of the outputs a run wrote: read back as written, anything else taken as no
// record (so that every output is written), and a file told from another by its state.
#include "run/written_outputs.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace morwick {
namespace {

using testing::TempDir;

TEST(WrittenOutputsTest, TellsAFileWrittenWithTheSameContentFromAnyOther) {
  TempDir dir;
  dir.write("r.xlsx", "register");
  WrittenOutputs written;
  written.set_written(dir.path(), "r.xlsx", 0xabcdef);
  written.write(dir.path());

  const WrittenOutputs earlier = WrittenOutputs::read(dir.path());
  EXPECT_EQ(earlier.text(), written.text());
  EXPECT_TRUE(earlier.holds(dir.path(), "r.xlsx", 0xabcdef));
  EXPECT_FALSE(earlier.holds(dir.path(), "r.xlsx", 0xabcdee));  // other content
  EXPECT_FALSE(earlier.holds(dir.path(), "other.xlsx", 0xabcdef));
  // Replaced by another file of the same length: no longer the file written.
  fs::remove(dir.path() / "r.xlsx");
  dir.write("r.xlsx", "REGISTER");
  EXPECT_FALSE(earlier.holds(dir.path(), "r.xlsx", 0xabcdef));
  fs::remove(dir.path() / "r.xlsx");
  EXPECT_FALSE(earlier.holds(dir.path(), "r.xlsx", 0xabcdef));
}

TEST(WrittenOutputsTest, AKeptOutputKeepsItsEntryAndAFileThatCannotBeExaminedIsForgotten) {
  TempDir dir;
  dir.write("r.xlsx", "register");
  WrittenOutputs earlier;
  earlier.set_written(dir.path(), "r.xlsx", 7);
  WrittenOutputs next;
  next.set_kept("r.xlsx", earlier);
  next.set_written(dir.path(), "missing.txt", 8);
  EXPECT_EQ(next.text(), earlier.text());
  EXPECT_TRUE(next.holds(dir.path(), "r.xlsx", 7));
}

class WrittenOutputsParseTest : public ::testing::TestWithParam<const char*> {};

TEST_P(WrittenOutputsParseTest, AnythingButAWholeRecordIsNoRecord) {
  EXPECT_EQ(WrittenOutputs::parse(GetParam()).text(), "morwick outputs 1\n");
}

INSTANTIATE_TEST_SUITE_P(Damaged, WrittenOutputsParseTest,
                         ::testing::Values("", "morwick outputs 1", "morwick outputs 2\n",
                                           "morwick outputs 1\nr.xlsx\tab\t1\t2\t3\t4",         // cut short
                                           "morwick outputs 1\nr.xlsx\tzz\t1\t2\t3\t4\n",       // not a fingerprint
                                           "morwick outputs 1\nr.xlsx\tab\t1\t2\t3\n",          // a field missing
                                           "morwick outputs 1\n\tab\t1\t2\t3\t4\n",             // no name
                                           "morwick outputs 1\nr.xlsx\tab\t1\t2\t3\t4\t5\n"));  // a field too many

TEST(WrittenOutputsParseTest, AWholeRecordIsReadAsWritten) {
  const std::string text = "morwick outputs 1\n.morwick-copies\t1f\t1\t2\t3\t-4\nr.xlsx\tab\t1\t2\t3\t4\n";
  EXPECT_EQ(WrittenOutputs::parse(text).text(), text);
}

}  // namespace
}  // namespace morwick
