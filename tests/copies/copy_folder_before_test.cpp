// Which names a document may take in a copy folder that earlier runs wrote into, and what
// they left there.
#include "copies/copy_folder_before.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "platform/utf8_path.hpp"
#include "support/case_name.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace morwick {
namespace {

using testing::TempDir;

// all_xml_files after earlier runs: recorded copies with their signatures (one of them with a
// Cyrillic name), one recorded without, copies no record knows with a signature beside them
// (one in other letters), and a user's own file.
class CopyFolderBeforeTest : public ::testing::Test {
 protected:
  // Builds the folder anew for each test. Five of the ten files are known to the record: three
  // copies and the signatures of two of them.
  void SetUp() override {
    for (const char* name :
         {"21_04_0501002_37_a.xml", "21_04_0501002_37_a.xml.sig", "21_04_0501002_4_b.xml", "21_04_0501002_4_c.xml",
          "21_04_0501002_4_c_xml.sig", "21_04_0501002_5_Выписка.xml", "21_04_0501002_5_Выписка.xml.sig",
          "21_04_0501002_6_Дом.xml", "21_04_0501002_6_ДОМ.XML.SIG", "notes.txt"}) {
      dir.write(std::string("all_xml_files/") + name, name);
    }
    // One entry ties a copy to its document and lists the signatures beside it, so both files can
    // later be told by their document.
    record.set("all_xml_files",
               {{"21_04_0501002_37_a.xml", "", {}}, "sub1/a.xml", {{"21_04_0501002_37_a.xml.sig", "", {}}}});
    record.set("all_xml_files", {{"21_04_0501002_4_b.xml", "", {}}, "b.xml", {}});
    record.set(
        "all_xml_files",
        {{"21_04_0501002_5_Выписка.xml", "", {}}, "в/Выписка.xml", {{"21_04_0501002_5_Выписка.xml.sig", "", {}}}});
  }

  TempDir dir;
  // Kept in memory only: no test writes it into dir, so it adds no file to those left over.
  CopyRecord record;
};

// One question to may_take: the document at place asks for copy_name and would bring
// own_signatures with it.
struct TakeCase {
  const char* name;
  const char* copy_name;
  const char* place;
  std::vector<std::string> own_signatures;
  bool may_take;
};

// Takes WithParamInterface, not TestWithParam: the latter derives from Test as well, and the
// fixture already does.
class MayTake : public CopyFolderBeforeTest, public ::testing::WithParamInterface<TakeCase> {};

// A name in the record, letter case aside, is for its own document alone, whatever signatures come
// along. A file the record does not know may be written over only if no earlier signature stays
// beside it, since that would then stand next to bytes it was not made for.
TEST_P(MayTake, FollowsTheRecordAndTheSignaturesBeside) {
  const CopyFolderBefore folder(dir.path() / "all_xml_files", "all_xml_files", record);
  const TakeCase& c = GetParam();
  EXPECT_EQ(folder.may_take(c.copy_name, c.place, c.own_signatures), c.may_take);
}

// An example: beside 4_c.xml lies 4_c_xml.sig. With no signature, or with 4_c.xml.sig, the old one
// would stay, so the answer is false; with 4_c_xml.sig it is replaced, so true. 6_Дом.xml.sig does
// replace 6_ДОМ.XML.SIG, as letter case does not count.
INSTANTIATE_TEST_SUITE_P(
    Cases, MayTake,
    ::testing::Values(
        TakeCase{"ItsOwnName", "21_04_0501002_37_a.xml", "sub1/a.xml", {}, true},
        TakeCase{"ItsOwnNameInAnotherCase", "21_04_0501002_37_A.XML", "sub1/a.xml", {}, true},
        TakeCase{"AnotherDocumentsName", "21_04_0501002_37_a.xml", "sub0/a.xml", {"21_04_0501002_37_a.xml.sig"}, false},
        TakeCase{"AnotherDocumentsNameWithoutSignature", "21_04_0501002_4_b.xml", "other/b.xml", {}, false},
        TakeCase{"AFreeName", "21_04_0501002_37_a (2).xml", "sub0/a.xml", {}, true},
        TakeCase{"AnUnknownCopyBesideASignature", "21_04_0501002_4_c.xml", "c.xml", {}, false},
        TakeCase{"AnUnknownCopyWhoseSignatureThisCopyReplaces",
                 "21_04_0501002_4_c.xml",
                 "c.xml",
                 {"21_04_0501002_4_c_xml.sig"},
                 true},
        TakeCase{"AnUnknownCopyBesideASignatureOfAnotherForm",
                 "21_04_0501002_4_c.xml",
                 "c.xml",
                 {"21_04_0501002_4_c.xml.sig"},
                 false},
        TakeCase{"ItsOwnCyrillicNameInAnotherCase", "21_04_0501002_5_ВЫПИСКА.XML", "в/Выписка.xml", {}, true},
        TakeCase{"AnotherDocumentsCyrillicName", "21_04_0501002_5_выписка.xml", "другой/Выписка.xml", {}, false},
        TakeCase{"AnUnknownCopyBesideASignatureInOtherLetters", "21_04_0501002_6_дом.xml", "дом.xml", {}, false},
        TakeCase{"AnUnknownCopyWhoseSignatureInOtherLettersThisCopyReplaces",
                 "21_04_0501002_6_Дом.xml",
                 "дом.xml",
                 {"21_04_0501002_6_Дом.xml.sig"},
                 true}),
    testing::name_of_case<TakeCase>);

TEST_F(CopyFolderBeforeTest, TellsWhatEarlierRunsLeftAndWhatEachWas) {
  const CopyFolderBefore folder(dir.path() / "all_xml_files", "all_xml_files", record);
  EXPECT_TRUE(folder.held_files());
  // The names this run wrote, three of them in other letters than on the disk. They still stand
  // for four of the ten files, which leaves six to tell.
  const std::vector<NamedFailure> left =
      folder.left_from_earlier({"21_04_0501002_4_C.xml", "21_04_0501002_4_c_xml.sig", "21_04_0501002_5_ВЫПИСКА.xml",
                                "21_04_0501002_5_выписка.XML.SIG"});
  // Joined as paths, so that the expected text has the separator of the platform the test runs on.
  const auto in_folder = [](const char* name) {
    return path_to_utf8(path_from_utf8("all_xml_files") / path_from_utf8(name));
  };
  // The order counts too: names go by their UTF-8 bytes, which puts ДОМ before Дом. The text is
  // empty where the record knows nothing of a file.
  EXPECT_EQ(
      left,
      (std::vector<NamedFailure>{
          {in_folder("21_04_0501002_37_a.xml"), "копия документа sub1/a.xml"},
          {in_folder("21_04_0501002_37_a.xml.sig"), "подпись к копии 21_04_0501002_37_a.xml документа sub1/a.xml"},
          {in_folder("21_04_0501002_4_b.xml"), "копия документа b.xml"},
          {in_folder("21_04_0501002_6_ДОМ.XML.SIG"), ""},
          {in_folder("21_04_0501002_6_Дом.xml"), ""},
          {in_folder("notes.txt"), ""},
      }));
}

// On a file system that tells letter case apart, an earlier Morwick may have left names that
// differ in it alone: each one this run did not write is told.
TEST(CopyFolderBefore, TellsEachOfNamesThatDifferInLetterCaseAlone) {
  TempDir dir;
  for (const char* name : {"21_04_0501002_9_a (5).xml", "21_04_0501002_9_A (5).XML"}) {
    dir.write(std::string("all_xml_files/") + name, name);
  }
  const CopyRecord record;
  const CopyFolderBefore folder(dir.path() / "all_xml_files", "all_xml_files", record);
  // The written name equals both files' names once letter case is set aside, yet with both on the
  // disk only the exact one counts as written.
  const std::vector<NamedFailure> left = folder.left_from_earlier({"21_04_0501002_9_a (5).xml"});
  // Counts the files instead of asking for the platform, since letter case is a matter of the file
  // system the folder lies on.
  const auto files = std::distance(fs::directory_iterator(dir.path() / "all_xml_files"), fs::directory_iterator());
  if (files == 1) {
    EXPECT_TRUE(left.empty());  // one file for both names: the one this run wrote
  } else {
    EXPECT_EQ(left,
              (std::vector<NamedFailure>{
                  {path_to_utf8(path_from_utf8("all_xml_files") / path_from_utf8("21_04_0501002_9_A (5).XML")), ""}}));
  }
}

}  // namespace
}  // namespace morwick
