// The record of the copies a run made, as the next run reads it.
#include "copies/copy_record.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/utf8_path.hpp"
#include "support/case_name.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace morwick {
namespace {

TEST(CopyRecord, ReadsBackWhatItWroteWhateverTheNamesHold) {
  CopyRecord record;
  record.set("all_xml_files", {"21_04_0501002_37_a.xml", "sub1\\a.xml", {"21_04_0501002_37_a.xml.sig"}});
  record.set("all_xml_files", {"21_04_0501002_37_Б\tс\\табом.xml", "Выписки/Б\tс\\табом.xml", {}});
  record.set("matching_cadastral_files", {"21_04_0501002_37_a.xml", "a\nb.zip/report.xml", {"x.sig", "x.p7s"}});

  const CopyRecord read = CopyRecord::parse(record.text());
  EXPECT_EQ(read.state(), CopyRecord::State::read);
  EXPECT_EQ(read.text(), record.text());
  ASSERT_NE(read.find("all_xml_files", "21_04_0501002_37_б\tс\\табом.XML"), nullptr);  // letter case aside
  EXPECT_EQ(read.find("all_xml_files", "21_04_0501002_37_Б\tс\\табом.xml")->document, "Выписки/Б\tс\\табом.xml");
  EXPECT_EQ(*read.find("matching_cadastral_files", "21_04_0501002_37_a.xml"),
            (RecordedCopy{"21_04_0501002_37_a.xml", "a\nb.zip/report.xml", {"x.sig", "x.p7s"}}));
  EXPECT_EQ(read.find("matching_cadastral_files", "21_04_0501002_37_b.xml"), nullptr);
}

struct DamagedCase {
  const char* name;
  std::string text;
};

class DamagedCopyRecord : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedCopyRecord, IsTakenAsNoRecord) {
  const CopyRecord record = CopyRecord::parse(GetParam().text);
  EXPECT_EQ(record.state(), CopyRecord::State::damaged);
  EXPECT_TRUE(record.copies().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedCopyRecord,
    ::testing::Values(DamagedCase{"Empty", ""}, DamagedCase{"AnotherFile", "<?xml version=\"1.0\"?>\n"},
                      DamagedCase{"CutShort", "morwick copies 1\nall_xml_files\ta.xml\tsub/a.xml\nall_xml_fi"},
                      DamagedCase{"TooFewFields", "morwick copies 1\nall_xml_files\ta.xml\n"},
                      DamagedCase{"UnknownEscape", "morwick copies 1\nall_xml_files\ta\\q.xml\tsub/a.xml\n"},
                      DamagedCase{"LaterVersion", "morwick copies 2\n"}),
    testing::name_of_case<DamagedCase>);

TEST(CopyRecord, AResultsFolderWithoutOneHasNoRecord) {
  testing::TempDir dir;
  EXPECT_EQ(CopyRecord::read(dir.path()).state(), CopyRecord::State::absent);
  dir.write(std::string(kCopyRecordName), "morwick copies 1\nall_xml_files\ta.xml\tsub/a.xml\n");
  const CopyRecord record = CopyRecord::read(dir.path());
  EXPECT_EQ(record.state(), CopyRecord::State::read);
  EXPECT_NE(record.find("all_xml_files", "a.xml"), nullptr);
}

}  // namespace
}  // namespace morwick
