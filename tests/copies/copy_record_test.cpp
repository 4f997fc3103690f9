// The record of the copies a run made, as the next run reads it.
#include "copies/copy_record.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/utf8_path.hpp"
#include "support/case_name.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace morwick {
namespace {

// The texts are the test's literals, which outlive every record.
RecordedFile file(std::string_view name, std::string_view source, std::uint64_t inode) {
  return {name, source, {{2049, inode}, 4096 + inode, 1700000000123456789}};
}

TEST(CopyRecord, ReadsBackWhatItWroteWhateverTheNamesHold) {
  CopyRecord record;
  record.set("all_xml_files", {file("21_04_0501002_37_a.xml", "file:2049:7:4103:17", 7),
                               "sub1\\a.xml",
                               {file("21_04_0501002_37_a.xml.sig", "file:2049:8:2000:18", 8)}});
  record.set("all_xml_files",
             {file("21_04_0501002_37_Б\tс\\табом.xml", "member:x:1:a\tb.xml", 9), "Выписки/Б\tс\\табом.xml", {}});
  record.set("matching_cadastral_files", {file("21_04_0501002_37_a.xml", "file:2049:7:4103:17", 10),
                                          "a\nb.zip/report.xml",
                                          {file("x.sig", "s1", 11), file("x.p7s", "s2", 12)}});

  const CopyRecord read = CopyRecord::parse(record.text());
  EXPECT_EQ(read.state(), CopyRecord::State::read);
  EXPECT_EQ(read.text(), record.text());
  ASSERT_NE(read.find("all_xml_files", "21_04_0501002_37_б\tс\\табом.XML"), nullptr);  // letter case aside
  EXPECT_EQ(*read.find("all_xml_files", "21_04_0501002_37_Б\tс\\табом.xml"),
            (RecordedCopy{
                file("21_04_0501002_37_Б\tс\\табом.xml", "member:x:1:a\tb.xml", 9), "Выписки/Б\tс\\табом.xml", {}}));
  EXPECT_EQ(*read.find("matching_cadastral_files", "21_04_0501002_37_a.xml"),
            (RecordedCopy{file("21_04_0501002_37_a.xml", "file:2049:7:4103:17", 10),
                          "a\nb.zip/report.xml",
                          {file("x.sig", "s1", 11), file("x.p7s", "s2", 12)}}));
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
                      DamagedCase{"CutShort", "morwick copies 1\nall_xml_files\tsub/a.xml\ta.xml\tk\t1\t2\t3\t4\nall_"},
                      DamagedCase{"TooFewFields", "morwick copies 1\nall_xml_files\tsub/a.xml\ta.xml\tk\t1\t2\t3\n"},
                      DamagedCase{"NotANumber", "morwick copies 1\nall_xml_files\tsub/a.xml\ta.xml\tk\t1\t2\t3\tx\n"},
                      DamagedCase{"UnknownEscape",
                                  "morwick copies 1\nall_xml_files\tsub/a.xml\ta\\q.xml\tk\t1\t2\t3\t4\n"},
                      DamagedCase{"LaterVersion", "morwick copies 2\n"}),
    testing::name_of_case<DamagedCase>);

TEST(CopyRecord, AResultsFolderWithoutOneHasNoRecord) {
  testing::TempDir dir;
  EXPECT_EQ(CopyRecord::read(dir.path()).state(), CopyRecord::State::absent);
  dir.write(std::string(kCopyRecordName), "morwick copies 1\nall_xml_files\tsub/a.xml\ta.xml\tk\t1\t2\t3\t4\n");
  const CopyRecord record = CopyRecord::read(dir.path());
  EXPECT_EQ(record.state(), CopyRecord::State::read);
  EXPECT_NE(record.find("all_xml_files", "a.xml"), nullptr);
}

}  // namespace
}  // namespace morwick
