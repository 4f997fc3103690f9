// The record of the copies a run made, as the next run reads it.
#include "copies/copy_record.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/utf8_path.hpp"
#include "support/case_name.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace morwick {
namespace {

// The texts are the test's literals, which outlive every record.
RecordedFile file(std::string_view name, std::string_view source, std::uint64_t inode) {
  // The inode also shifts the next number (9 gives 4105), so that two files mixed up would not
  // compare equal. The last number needs more than 32 bits and would not read back through a
  // narrower type.
  return {name, source, {{2049, inode}, 4096 + inode, 1700000000123456789}};
}

// Tabs part the fields of a record and line feeds part its entries, so a name holding either, or
// the backslash that escapes them, must be escaped when written and restored when read.
TEST(CopyRecord, ReadsBackWhatItWroteWhateverTheNamesHold) {
  CopyRecord record;
  record.set("all_xml_files", {file("21_04_0501002_37_a.xml", "file:2049:7:4103:17", 7),
                               "sub1\\a.xml",
                               {file("21_04_0501002_37_a.xml.sig", "file:2049:8:2000:18", 8)}});
  record.set("all_xml_files",
             {file("21_04_0501002_37_Б\tс\\табом.xml", "member:x:1:a\tb.xml", 9), "Выписки/Б\tс\\табом.xml", {}});
  // The copy name is the same as in all_xml_files above: the folder is part of what an entry is
  // found by, so neither entry replaces the other.
  record.set("matching_cadastral_files", {file("21_04_0501002_37_a.xml", "file:2049:7:4103:17", 10),
                                          "a\nb.zip/report.xml",
                                          {file("x.sig", "s1", 11), file("x.p7s", "s2", 12)}});

  const CopyRecord read = CopyRecord::parse(record.text());
  EXPECT_EQ(read.state(), CopyRecord::State::read);
  // Comparing the whole text also covers the order of the entries and the fields that the lookups
  // below do not look at.
  EXPECT_EQ(read.text(), record.text());
  ASSERT_NE(read.find("all_xml_files", "21_04_0501002_37_б\tс\\табом.XML"), nullptr);  // letter case aside
  EXPECT_EQ(*read.find("all_xml_files", "21_04_0501002_37_Б\tс\\табом.xml"),
            (RecordedCopy{
                file("21_04_0501002_37_Б\tс\\табом.xml", "member:x:1:a\tb.xml", 9), "Выписки/Б\tс\\табом.xml", {}}));
  // The number 10, not 7, shows that the entry of this folder was found, with both its signatures
  // in the order they were set.
  EXPECT_EQ(*read.find("matching_cadastral_files", "21_04_0501002_37_a.xml"),
            (RecordedCopy{file("21_04_0501002_37_a.xml", "file:2049:7:4103:17", 10),
                          "a\nb.zip/report.xml",
                          {file("x.sig", "s1", 11), file("x.p7s", "s2", 12)}}));
  EXPECT_EQ(read.find("matching_cadastral_files", "21_04_0501002_37_b.xml"), nullptr);
}

// A record whose texts hold escapes in every kind of field, and a document with two copies
// (whose place and source the record keeps once), in the order a record is written.
const std::string kEscapedRecord =
    "morwick copies 1\n"
    "all_xml_files\tВыписки\\tс табом/a.xml\t21_04_0501002_37_Б\\\\с.xml\tmember:x:1:a\\nb.xml\t2049\t9\t4105\t17\t"
    "21_04_0501002_37_Б\\\\с.xml.sig\tfile:2049:8:2000:18\t2049\t10\t4106\t18\n"
    "all_xml_files\tВыписки\\tс табом/a.xml\t21_04_0501002_38_Б\\\\с.xml\tmember:x:1:a\\nb.xml\t2049\t11\t4105\t17\n"
    "matching_cadastral_files\ta\\r\\nb.zip/"
    "report.xml\t21_04_0501002_37_a.xml\tfile:2049:7:4103:17\t2049\t12\t4103\t19\n";

// The entries refer to the texts the record keeps: they must survive the record's moves.
TEST(CopyRecord, AnEscapedRecordMovedIsFoundAndWrittenAgainByteForByte) {
  CopyRecord parsed = CopyRecord::parse(kEscapedRecord);
  ASSERT_EQ(parsed.state(), CopyRecord::State::read);
  std::vector<CopyRecord> records;
  records.push_back(std::move(parsed));
  records.emplace_back();  // moves the first again, to a larger block
  // Taken only after emplace_back, which may move the elements and would leave an earlier
  // reference dangling.
  const CopyRecord& record = records.front();

  // Counts the copies: the signature in the first entry adds nothing, and two copies of one
  // document are still two.
  EXPECT_EQ(record.size(), 3U);
  EXPECT_EQ(record.text(), kEscapedRecord);
  // Names are asked for as they really are, with one backslash where the record's text has two.
  const RecordedCopy* first = record.find("all_xml_files", "21_04_0501002_37_б\\С.XML");
  const RecordedCopy* second = record.find("all_xml_files", "21_04_0501002_38_Б\\с.xml");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // Each escape has become its one character again: the backslash and n in the source are a line
  // feed, the backslash and t in the document a tab.
  EXPECT_EQ(*first, (RecordedCopy{{"21_04_0501002_37_Б\\с.xml", "member:x:1:a\nb.xml", {{2049, 9}, 4105, 17}},
                                  "Выписки\tс табом/a.xml",
                                  {{"21_04_0501002_37_Б\\с.xml.sig", "file:2049:8:2000:18", {{2049, 10}, 4106, 18}}}}));
  // The text shared with the first copy must be reachable from the second as well, also after the
  // moves.
  EXPECT_EQ(second->document, "Выписки\tс табом/a.xml");
  EXPECT_EQ(second->copy.source, "member:x:1:a\nb.xml");
  EXPECT_EQ(record.find("matching_cadastral_files", "21_04_0501002_37_A.XML")->document, "a\r\nb.zip/report.xml");
}

// A copy name to ask for, and whether the one copy in the record should answer to it.
struct CaselessFindCase {
  const char* name;
  const char* asked;
  bool found;
};

class CaselessFind : public ::testing::TestWithParam<CaselessFindCase> {};

// Ё is in the name because its small letter is not as far from it in Unicode as those of the
// letters from А to Я: a conversion by one fixed distance would miss it. Е in its place is another
// letter, not another case, and must not be found.
TEST_P(CaselessFind, FindsACopyWhateverTheLetterCaseOfItsName) {
  CopyRecord record;
  record.set("all_xml_files", {file("21_04_0501002_37_Выписка_Ёлкино.xml", "k", 1), "Выписка_Ёлкино.xml", {}});
  const RecordedCopy* found = record.find("all_xml_files", GetParam().asked);
  EXPECT_EQ(found != nullptr, GetParam().found);
  if (found != nullptr) {
    // The entry keeps the spelling it was set with, not the one asked for.
    EXPECT_EQ(found->name(), "21_04_0501002_37_Выписка_Ёлкино.xml");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CaselessFind,
    ::testing::Values(CaselessFindCase{"AsWritten", "21_04_0501002_37_Выписка_Ёлкино.xml", true},
                      CaselessFindCase{"InCapitals", "21_04_0501002_37_ВЫПИСКА_ЁЛКИНО.XML", true},
                      CaselessFindCase{"InSmallLetters", "21_04_0501002_37_выписка_ёлкино.xml", true},
                      CaselessFindCase{"AnotherLetter", "21_04_0501002_37_Выписка_Елкино.xml", false},
                      CaselessFindCase{"AnotherNumber", "21_04_0501002_38_Выписка_Ёлкино.xml", false}),
    testing::name_of_case<CaselessFindCase>);

// The strings end with the inner block, before the lookup. They are too long for the buffer inside
// a string object, so a record that only referred to them would now read freed memory.
TEST(CopyRecord, KeepsItsOwnTextsOfTheCopiesSet) {
  CopyRecord record;
  {
    const std::string name = "21_04_0501002_37_a_long_enough_to_be_on_the_heap.xml";
    const std::string place = "sub/a_long_enough_to_be_on_the_heap.xml";
    record.set("all_xml_files", {{name, "file:2049:7:4103:17", {}}, place, {}});
  }
  const RecordedCopy* found = record.find("all_xml_files", "21_04_0501002_37_a_long_enough_to_be_on_the_heap.xml");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->document, "sub/a_long_enough_to_be_on_the_heap.xml");
}

// Letter case aside the two names are one file on some file systems, so two entries would describe
// one copy twice.
TEST(CopyRecord, ACopySetUnderANameOfAnotherLetterCaseTakesTheEntrysPlace) {
  CopyRecord record;
  record.set("all_xml_files", {file("21_04_0501002_37_A.XML", "k1", 1), "old/a.xml", {}});
  record.set("all_xml_files", {file("21_04_0501002_37_a.xml", "k2", 2), "new/a.xml", {}});
  EXPECT_EQ(record.size(), 1U);
  // The later spelling wins along with the later document; the folder may hold the file under
  // either.
  EXPECT_EQ(record.find("all_xml_files", "21_04_0501002_37_A.XML")->name(), "21_04_0501002_37_a.xml");
  // The written text must hold no trace of the old entry. The pointer from find leads into the
  // temporary record, so it is used within the same expression.
  EXPECT_EQ(CopyRecord::parse(record.text()).find("all_xml_files", "21_04_0501002_37_a.xml")->document, "new/a.xml");
}

struct DamagedCase {
  const char* name;
  std::string text;
};

class DamagedCopyRecord : public ::testing::TestWithParam<DamagedCase> {};

// One bad entry spoils the whole record: no copies are kept, not even those read before it, as the
// good first entry of CutShort shows.
TEST_P(DamagedCopyRecord, IsTakenAsNoRecord) {
  const CopyRecord record = CopyRecord::parse(GetParam().text);
  EXPECT_EQ(record.state(), CopyRecord::State::damaged);
  EXPECT_TRUE(record.copies().empty());
}

// A whole entry without signatures has eight fields: folder, document, copy name, source and four
// numbers. TooFewFields has seven. In BackslashEndingTheSource a real tab follows the backslash;
// it ends the field and leaves the backslash with nothing to escape. Escapes are tried in each
// kind of text field, as an unknown one must be noticed in all of them.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedCopyRecord,
    ::testing::Values(
        DamagedCase{"Empty", ""}, DamagedCase{"AnotherFile", "<?xml version=\"1.0\"?>\n"},
        DamagedCase{"CutShort", "morwick copies 1\nall_xml_files\tsub/a.xml\ta.xml\tk\t1\t2\t3\t4\nall_"},
        DamagedCase{"TooFewFields", "morwick copies 1\nall_xml_files\tsub/a.xml\ta.xml\tk\t1\t2\t3\n"},
        DamagedCase{"NotANumber", "morwick copies 1\nall_xml_files\tsub/a.xml\ta.xml\tk\t1\t2\t3\tx\n"},
        DamagedCase{"UnknownEscape", "morwick copies 1\nall_xml_files\tsub/a.xml\ta\\q.xml\tk\t1\t2\t3\t4\n"},
        DamagedCase{"UnknownEscapeInTheDocument",
                    "morwick copies 1\nall_xml_files\tsub\\q/a.xml\ta.xml\tk\t1\t2\t3\t4\n"},
        DamagedCase{"BackslashEndingTheSource", "morwick copies 1\nall_xml_files\tsub/a.xml\ta.xml\tk\\\t1\t2\t3\t4\n"},
        DamagedCase{"UnknownEscapeInTheFolder", "morwick copies 1\nall\\q\tsub/a.xml\ta.xml\tk\t1\t2\t3\t4\n"},
        DamagedCase{"LaterVersion", "morwick copies 2\n"}),
    testing::name_of_case<DamagedCase>);

TEST(CopyRecord, AResultsFolderWithoutOneHasNoRecord) {
  testing::TempDir dir;
  // A missing file is told apart from a damaged one, while an empty text counts as damaged.
  EXPECT_EQ(CopyRecord::read(dir.path()).state(), CopyRecord::State::absent);
  dir.write(std::string(kCopyRecordName), "morwick copies 1\nall_xml_files\tsub/a.xml\ta.xml\tk\t1\t2\t3\t4\n");
  const CopyRecord record = CopyRecord::read(dir.path());
  EXPECT_EQ(record.state(), CopyRecord::State::read);
  EXPECT_NE(record.find("all_xml_files", "a.xml"), nullptr);
}

// The record is read a piece at a time: lines that straddle two pieces are read whole, and a
// record cut short is still told.
TEST(CopyRecord, ARecordOfManyPiecesIsReadWholeAndOneCutShortIsDamaged) {
  // Each copy has a name and an inode of its own, but all share one document and one source, so
  // the written text is long while the texts to keep are partly the same.
  CopyRecord written;
  std::vector<std::string> names;
  for (int i = 0; i < 12000; ++i) {
    names.push_back("21_04_0501002_" + std::to_string(i) + "_Выписка из ЕГРН о земельном участке.xml");
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    written.set("all_xml_files", {file(names[i], "file:2049:7:4103:17", i), "Выписки/2024/одна и та же.xml", {}});
  }
  const std::string text = written.text();
  // Guards the test itself: a shorter text might fit into one piece, and the reading across pieces
  // would go untested. With 12000 entries it takes about 175 bytes for each to pass 2 MiB.
  ASSERT_GT(text.size(), std::size_t{2} << 20);

  testing::TempDir dir;
  dir.write(std::string(kCopyRecordName), text);
  const CopyRecord read = CopyRecord::read(dir.path());
  EXPECT_EQ(read.state(), CopyRecord::State::read);
  EXPECT_EQ(read.size(), names.size());
  EXPECT_EQ(read.text(), text);

  // Drops the line feed at the end alone. The last entry still has all its fields, but without the
  // line feed a number cut from 17 to 1 would look just as complete.
  dir.write(std::string(kCopyRecordName), std::string_view(text).substr(0, text.size() - 1));
  EXPECT_EQ(CopyRecord::read(dir.path()).state(), CopyRecord::State::damaged);
}

}  // namespace
}  // namespace morwick
