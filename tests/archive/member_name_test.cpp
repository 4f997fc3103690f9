/*
 * Checks how names stored in an archive become names and paths in UTF-8, and how the names of
 * detached signatures are derived from a document's name. The path rules are a table of cases run
 * through one parameterized test. The signature tests take the pairs from signature_names and feed
 * the second half of a pair to signature_copy_name, which names the signature after the document's
 * copy.
 */
#include "archive/member_name.hpp"

#include <gtest/gtest.h>

#include "archive/detached_signature.hpp"
#include "copies/signature_copy_name.hpp"
#include "support/case_name.hpp"

namespace morwick {
namespace {

TEST(MemberNameTest, DecodesByFlagThenByValidityThenAsCp866) {
  const std::string utf8 = "Выписки/участок 5.xml";
  EXPECT_EQ(decode_member_name(utf8, true), utf8);
  EXPECT_EQ(decode_member_name(utf8, false), utf8);
  // "участок" in cp866, as the archiver of Russian Windows stores it.
  EXPECT_EQ(decode_member_name("\xE3\xE7\xA0\xE1\xE2\xAE\xAA.xml", false), "участок.xml");
  // With the UTF-8 flag set there is no fallback to cp866: the stray byte becomes U+FFFD (EF BF
  // BD), and the text after it is kept.
  EXPECT_EQ(decode_member_name("a\xE3.xml", true), "a\xEF\xBF\xBD.xml");
}

// stored is the name as the archive holds it; the other three are what make_member_path must give
// for it.
struct PathCase {
  const char* name;
  const char* stored;
  const char* path;
  bool climbed;
  bool folder;
};

class MemberPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(MemberPathTest, NeverLeavesTheArchive) {
  const MemberPath path = make_member_path(GetParam().stored);
  EXPECT_EQ(path.path, GetParam().path);
  EXPECT_EQ(path.climbed, GetParam().climbed);
  EXPECT_EQ(path.is_folder, GetParam().folder);
}

// Steps of ".." are dropped, not resolved: "a/../../b.xml" gives "a/b.xml", with climbed set. A
// leading slash or drive letter sets climbed as well, but "C:" further inside is an ordinary
// folder name.
INSTANTIATE_TEST_SUITE_P(Names, MemberPathTest,
                         ::testing::Values(PathCase{"Plain", "a/b.xml", "a/b.xml", false, false},
                                           PathCase{"Folder", "a/b/", "a/b", false, true},
                                           PathCase{"Backslashes", "a\\b.xml", "a/b.xml", false, false},
                                           PathCase{"DotSteps", "./a//./b.xml", "a/b.xml", false, false},
                                           PathCase{"Climbing", "../../evil.xml", "evil.xml", true, false},
                                           PathCase{"ClimbingInside", "a/../../b.xml", "a/b.xml", true, false},
                                           PathCase{"Absolute", "/etc/x.xml", "etc/x.xml", true, false},
                                           PathCase{"DriveLetter", "C:\\Windows\\x.xml", "Windows/x.xml", true, false},
                                           PathCase{"ColonLater", "a/C:/x.xml", "a/C:/x.xml", false, false},
                                           PathCase{"OnlyDots", "../..", "", true, false}),
                         testing::name_of_case<PathCase>);

TEST(DetachedSignatureTest, NamesFollowTheDocumentAndItsCopy) {
  const auto names = signature_names("report.XML");
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names[0].first, "report.XML.sig");
  EXPECT_EQ(names[1].first, "report.XML.sgn");
  EXPECT_EQ(names[2].first, "report.XML.p7s");
  EXPECT_EQ(names[3].first, "report_xml.sig");
  EXPECT_EQ(signature_copy_name("21_04_0501002_37_report.XML", names[0].second), "21_04_0501002_37_report.XML.sig");
  // The fourth form folds the document's extension into the suffix, so the copy's own ".XML" gives
  // way to "_xml.sig" while " (2)" stays.
  EXPECT_EQ(signature_copy_name("21_04_0501002_37_report (2).XML", names[3].second),
            "21_04_0501002_37_report (2)_xml.sig");
}

TEST(DetachedSignatureTest, CapitalNamesChangeOnlyTheSuffix) {
  // One string reused: a longer earlier name leaves nothing behind.
  std::string name = "a much longer name than any written below.xml.sig";
  write_signature_name("Отчет.XML", kSignatureSuffixes[0], true, name);
  EXPECT_EQ(name, "Отчет.XML.SIG");
  // The fourth suffix replaces the dot of the extension, and the capital form raises that part
  // too: "_XML.SIG". The stem "Отчет" keeps its case.
  write_signature_name("Отчет.XML", kSignatureSuffixes[3], true, name);
  EXPECT_EQ(name, "Отчет_XML.SIG");
  write_signature_name("report.xml", kSignatureSuffixes[2], false, name);
  EXPECT_EQ(name, "report.xml.p7s");
}

}  // namespace
}  // namespace morwick
