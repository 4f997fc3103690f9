// Copies into the target folder: names, the copies map, the diagnostics, and what a
// copy keeps of its source.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <map>
#include <ostream>

#include "platform/diagnostics.hpp"
#include "platform/utf8_path.hpp"
#include "seeker/file_seeker.hpp"
#include "support/case_name.hpp"
#include "support/file_checks.hpp"
#include "support/registry_documents.hpp"
#include "support/scratch_mount.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace morwick {
namespace {

using testing::extract_holding;
using testing::read_file;
using testing::ScratchMount;
using testing::TempDir;

constexpr const char* N = "21:04:0501002:37";
constexpr const char* N38 = "21:04:0501002:38";

constexpr const char* kFolder = "<folder>";

// The names in a folder and each file's content (kFolder for a folder).
std::map<std::string, std::string> folder_contents(const fs::path& folder) {
  // A map sorts by name, so the arbitrary order of directory_iterator does not matter in
  // comparisons.
  std::map<std::string, std::string> contents;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    // Sub-folders are marked but not entered.
    contents[path_to_utf8(entry.path().filename())] = entry.is_directory() ? kFolder : read_file(entry.path());
  }
  return contents;
}

// One run of move_files_to_temp: the sources, the numbers to copy, and what must then be in the
// returned map, the folder and the diagnostics.
struct CopyCase {
  std::string name;
  // Source files under the base folder. A file directly in it comes before any file of a
  // sub-folder, which fixes the record order.
  std::vector<std::pair<std::string, std::string>> sources;
  // Copy names taken by folders in the target folder: a copy cannot replace them.
  std::vector<std::string> blocked_names;
  NumberSet to_move;
  std::vector<std::pair<std::string, std::string>> expected_moved;  // number -> copy name
  std::map<std::string, std::string> expected_copies;               // copy name -> source
  // In the order of their failure lines; a source stands here once for each copy that failed.
  std::vector<std::string> expected_failed_sources;

  friend void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }
};

class CopyCases : public ::testing::TestWithParam<CopyCase> {};

TEST_P(CopyCases, CopiesOncePerRecordUnderItsCopyName) {
  const CopyCase& c = GetParam();
  TempDir dir;
  std::map<std::string, std::string> content_of;
  for (const auto& [relative, xml] : c.sources) {
    dir.write("xml/" + relative, xml);
    content_of[relative] = xml;
  }
  // Made before the copying, so that putting a file in the folder's place fails as it would for a
  // user.
  for (const std::string& name : c.blocked_names) dir.make_dir("out/" + name);
  FileSeeker seeker(dir.text("xml"), dir.text("out"));
  seeker.find_xml_files();
  seeker.process_files();

  // Started after listing and processing, so it holds only what the copying writes.
  DiagnosticCapture capture;
  const OrderedTextMap moved = seeker.move_files_to_temp(c.to_move);

  OrderedTextMap expected_moved;
  for (const auto& [number, name] : c.expected_moved) expected_moved.set(number, dir.text("out/" + name));
  EXPECT_EQ(moved, expected_moved);
  std::map<std::string, std::string> expected_folder;
  // The content is compared with what the test wrote, not with the source read again, so a source
  // damaged by copying would show. at() throws if a case names a source it does not list.
  for (const auto& [name, source] : c.expected_copies) expected_folder[name] = content_of.at(source);
  for (const std::string& name : c.blocked_names) expected_folder[name] = kFolder;
  // The whole folder is compared, so a missing copy and a left-over file both fail.
  EXPECT_EQ(folder_contents(dir.path() / "out"), expected_folder);

  std::vector<std::string> failures;
  std::size_t copied_lines = 0;
  // Sorted by their opening words: a copy that fails must give a failure line and no line of
  // success.
  for (const std::string& line : capture.lines()) {
    if (line.starts_with("Ошибка при копировании файла ")) failures.push_back(line);
    if (line.starts_with("Файл скопирован: ")) ++copied_lines;
  }
  // Every copy in these cases has a name of its own, so lines and files agree in number.
  EXPECT_EQ(copied_lines, c.expected_copies.size());
  ASSERT_EQ(failures.size(), c.expected_failed_sources.size());
  for (std::size_t i = 0; i < failures.size(); ++i) {
    EXPECT_EQ(failures[i],
              "Ошибка при копировании файла " + dir.text("xml/" + c.expected_failed_sources[i]) + ": Is a directory");
  }
}

// The map keeps one copy per number, the last that succeeded: with N in a.xml and sub/b.xml it
// names the copy of b.xml, but that of a.xml when b.xml's is blocked. Both files stay in the
// folder when both succeed. Names clash per number: sub/a.xml gets " (2)" for N, where a.xml came
// first, but keeps the plain name for N38, which a.xml lacks. A wanted number that no document
// holds is passed over without a line.
INSTANTIATE_TEST_SUITE_P(
    MoveFilesToTemp, CopyCases,
    ::testing::Values(CopyCase{"one_file_two_numbers",
                               {{"a.xml", extract_holding({N, N38})}},
                               {},
                               {N, N38},
                               {{N, "21_04_0501002_37_a.xml"}, {N38, "21_04_0501002_38_a.xml"}},
                               {{"21_04_0501002_37_a.xml", "a.xml"}, {"21_04_0501002_38_a.xml", "a.xml"}},
                               {}},
                      CopyCase{"last_copy_wins_first_copy_places",
                               {{"a.xml", extract_holding({N38, N})}, {"sub/b.xml", extract_holding({N})}},
                               {},
                               {N, N38},
                               {{N, "21_04_0501002_37_b.xml"}, {N38, "21_04_0501002_38_a.xml"}},
                               {{"21_04_0501002_37_a.xml", "a.xml"},
                                {"21_04_0501002_38_a.xml", "a.xml"},
                                {"21_04_0501002_37_b.xml", "sub/b.xml"}},
                               {}},
                      CopyCase{"failed_later_copy_keeps_the_earlier_one",
                               {{"a.xml", extract_holding({N})}, {"sub/b.xml", extract_holding({N})}},
                               {"21_04_0501002_37_b.xml"},
                               {N},
                               {{N, "21_04_0501002_37_a.xml"}},
                               {{"21_04_0501002_37_a.xml", "a.xml"}},
                               {"sub/b.xml"}},
                      CopyCase{"same_file_name_in_two_folders_keeps_both",
                               {{"a.xml", extract_holding({N})}, {"sub/a.xml", extract_holding({N, N38})}},
                               {},
                               {N, N38},
                               {{N, "21_04_0501002_37_a (2).xml"}, {N38, "21_04_0501002_38_a.xml"}},
                               {{"21_04_0501002_37_a.xml", "a.xml"},
                                {"21_04_0501002_37_a (2).xml", "sub/a.xml"},
                                {"21_04_0501002_38_a.xml", "sub/a.xml"}},
                               {}},
                      CopyCase{"only_the_given_numbers",
                               {{"a.xml", extract_holding({N, N38})}},
                               {},
                               {N38, "99:99:9999999:9"},
                               {{N38, "21_04_0501002_38_a.xml"}},
                               {{"21_04_0501002_38_a.xml", "a.xml"}},
                               {}},
                      CopyCase{"empty_set", {{"a.xml", extract_holding({N})}}, {}, {}, {}, {}, {}}),
    testing::name_of_case<CopyCase>);

class MoveFilesTest : public ::testing::Test {
 protected:
  // Lists and processes but copies nothing, so a test can change sources or start a capture before
  // the copying. Each call gives a new seeker over the same two folders.
  FileSeeker processed_seeker() {
    FileSeeker seeker(dir_.text("xml"), dir_.text("out"));
    seeker.find_xml_files();
    seeker.process_files();
    return seeker;
  }

  TempDir dir_;
};

TEST_F(MoveFilesTest, WritesOneLinePerCopy) {
  dir_.write("xml/a.xml", extract_holding({N}));
  FileSeeker seeker = processed_seeker();

  DiagnosticCapture capture;
  seeker.move_files_to_temp({N});

  // The source is given by its file name alone, the copy by its full path.
  EXPECT_EQ(capture.lines(),
            (std::vector<std::string>{"Файл скопирован: a.xml -> " + dir_.text("out/21_04_0501002_37_a.xml")}));
}

TEST_F(MoveFilesTest, LaterCallReplacesCopiesOfTheSameName) {
  dir_.write("xml/a.xml", extract_holding({N}));
  dir_.write("xml/sub/a.xml", extract_holding({N}));
  FileSeeker seeker = processed_seeker();
  // Leaves two copies, the plain name for a.xml and " (2)" for sub/a.xml.
  seeker.move_files_to_temp({N});
  const std::map<std::string, std::string> first_round = folder_contents(dir_.path() / "out");

  // A new run over the same target: its names start afresh and replace the old copies.
  dir_.write("xml/a.xml", extract_holding({N, "1:1:123456:1"}));
  FileSeeker next_run = processed_seeker();
  // The new seeker does not know the names its predecessor wrote. It gives out the same two names
  // again and overwrites, instead of going on to " (3)" and " (4)".
  const OrderedTextMap moved = next_run.move_files_to_temp({N});

  // find gives a null pointer for an absent number; the empty text then makes the comparison fail
  // instead of crashing the test.
  EXPECT_EQ(moved.find(N) == nullptr ? "" : *moved.find(N), dir_.text("out/21_04_0501002_37_a (2).xml"));
  const std::map<std::string, std::string> second_round = folder_contents(dir_.path() / "out");
  ASSERT_EQ(second_round.size(), 2u);
  // The source was rewritten with one more number, so equality here shows that the old copy was
  // really replaced.
  EXPECT_EQ(second_round.at("21_04_0501002_37_a.xml"), read_file(dir_.path() / "xml" / "a.xml"));
  // Its source did not change between the runs, so neither does its copy.
  EXPECT_EQ(second_round.at("21_04_0501002_37_a (2).xml"), first_round.at("21_04_0501002_37_a (2).xml"));
}

TEST_F(MoveFilesTest, CopyKeepsTimestampsAndPermissionBits) {
  const fs::path source = dir_.write("xml/a.xml", extract_holding({N}));
  // Differs from the usual permissions of a new file, so a copy made without carrying them over
  // would be noticed.
  fs::permissions(source, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // About 400 days back, so the time of copying cannot be mistaken for the source's time.
  const auto long_ago = fs::last_write_time(source) - std::chrono::hours(24 * 400);
  fs::last_write_time(source, long_ago);
  FileSeeker seeker = processed_seeker();

  seeker.move_files_to_temp({N});

  const fs::path copy = dir_.path() / "out" / "21_04_0501002_37_a.xml";
  // Compared with the source as the system keeps it: Windows holds only a read-only flag, and
  // the C++ library sets its times to the second there.
  EXPECT_EQ(fs::last_write_time(copy), fs::last_write_time(source));
  // Guards the comparison above: it would also hold if the source itself had somehow got a recent
  // time.
  EXPECT_LT(fs::last_write_time(copy), long_ago + std::chrono::seconds(1));
  EXPECT_EQ(fs::status(copy).permissions(), fs::status(source).permissions());
  EXPECT_EQ(read_file(copy), read_file(source));
}

TEST_F(MoveFilesTest, ReadOnlyCopyOfAnEarlierRunIsReplaced) {
  const fs::path source = dir_.write("xml/a.xml", extract_holding({N, N38}));
  fs::permissions(source, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Only N is copied in this run, so the next one has an existing copy to replace for N and a new
  // one to make for N38.
  processed_seeker().move_files_to_temp({N});
  const fs::path copy = dir_.path() / "out" / "21_04_0501002_37_a.xml";
  // Makes sure the test starts from the intended state: the copy took over the read-only
  // permissions of its source.
  EXPECT_EQ(fs::status(copy).permissions() & fs::perms::owner_write, fs::perms::none);
  // The source has to be writable for a moment to get new content, and is made read-only again
  // before the second run.
  fs::permissions(source, fs::perms::owner_write, fs::perm_options::add);
  dir_.write("xml/a.xml", extract_holding({N, N38, "1:1:123456:1"}));
  fs::permissions(source, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

  FileSeeker next_run = processed_seeker();
  DiagnosticCapture capture;
  const OrderedTextMap moved = next_run.move_files_to_temp({N, N38});

  EXPECT_TRUE(moved.contains(N));
  EXPECT_TRUE(moved.contains(N38));
  // The new content is in place, so the copy was replaced and not merely left standing without a
  // failure line.
  EXPECT_EQ(read_file(copy), read_file(source));
  for (const std::string& line : capture.lines()) EXPECT_TRUE(line.starts_with("Файл скопирован: ")) << line;
  // No temporary file is left behind.
  EXPECT_EQ(folder_contents(dir_.path() / "out").size(), 2u);
}

TEST_F(MoveFilesTest, SourceThatVanishedGetsTheCopyFailureLine) {
  dir_.write("xml/a.xml", extract_holding({N}));
  dir_.write("xml/sub/b.xml", extract_holding({N}));
  FileSeeker seeker = processed_seeker();
  // Removed after processing, so the record naming this file exists and a copy of it is attempted.
  fs::remove(dir_.path() / "xml" / "sub" / "b.xml");
  std::vector<std::pair<std::size_t, std::size_t>> progress;
  // Set after processing, so it receives the steps of the copying and none of the reading.
  seeker.set_progress_callback([&](std::size_t done, std::size_t total) { progress.emplace_back(done, total); });

  DiagnosticCapture capture;
  const OrderedTextMap moved = seeker.move_files_to_temp({N});

  // The later copy of the same number failed, so the map still names the earlier one.
  EXPECT_EQ(*moved.find(N), dir_.text("out/21_04_0501002_37_a.xml"));
  EXPECT_EQ(capture.lines(),
            (std::vector<std::string>{"Файл скопирован: a.xml -> " + dir_.text("out/21_04_0501002_37_a.xml"),
                                      "Ошибка при копировании файла " + dir_.text("xml/sub/b.xml") + ": " +
                                          testing::missing_path_text(dir_.path() / "xml" / "sub" / "b.xml")}));
  // The failed copy counts as a step too; otherwise progress would stop at one of two.
  EXPECT_EQ(progress, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 2}, {2, 2}}));
}

TEST_F(MoveFilesTest, AFilesBytesAreStoredOnceUnderAllItsNames) {
  dir_.write("xml/plan.xml", extract_holding({N, N38, "21:04:0501002:39"}));
  dir_.write("xml/other.xml", extract_holding({N}));
  FileSeeker seeker = processed_seeker();

  seeker.move_files_to_temp({N, N38, "21:04:0501002:39"});

  const fs::path out = dir_.path() / "out";
  // Three numbers give three names for one file. A count of 3 and not 4 also shows that the source
  // is not among the linked names, so changing a copy in place does not change the source.
  EXPECT_EQ(testing::link_count(out / "21_04_0501002_39_plan.xml"), 3u);
  EXPECT_TRUE(fs::equivalent(out / "21_04_0501002_37_plan.xml", out / "21_04_0501002_38_plan.xml"));
  // The same number but another source: links join the copies of one document only.
  EXPECT_EQ(testing::link_count(out / "21_04_0501002_37_other.xml"), 1u);
  EXPECT_EQ(read_file(out / "21_04_0501002_38_plan.xml"), read_file(dir_.path() / "xml" / "plan.xml"));
}

// A source name length and what becomes of the copy's name. Lengths are in bytes, as the limit is,
// not in characters.
struct LongNameCase {
  const char* name;
  std::size_t source_name_bytes;  // "x...x.xml" of this length
  std::size_t copy_name_bytes;
  bool shortened;

  friend void PrintTo(const LongNameCase& c, std::ostream* os) { *os << c.name; }
};

class LongCopyNames : public ::testing::TestWithParam<LongNameCase> {};

// The number prefix "21_04_0501002_37_" adds 17 bytes to the source's name.
TEST_P(LongCopyNames, FitTheFileSystem) {
  const LongNameCase& c = GetParam();
  TempDir dir;
  // The four bytes of ".xml" are taken off the filler, so the whole name has the requested length.
  const std::string source_name = std::string(c.source_name_bytes - 4, 'x') + ".xml";
  dir.write("xml/" + source_name, extract_holding({N}));
  FileSeeker seeker(dir.text("xml"), dir.text("out"));
  seeker.find_xml_files();
  seeker.process_files();

  DiagnosticCapture capture;
  const OrderedTextMap moved = seeker.move_files_to_temp({N});

  // The message is put together only when the check fails, so at(0) is not called on the lines of
  // a successful run.
  ASSERT_TRUE(moved.contains(N)) << capture.lines().at(0);
  const std::string copy_name = path_to_utf8(path_from_utf8(*moved.find(N)).filename());
  EXPECT_EQ(copy_name.size(), c.copy_name_bytes);
  // The ellipsis marks a shortened name and takes three bytes in UTF-8, which count towards the
  // 255.
  EXPECT_EQ(copy_name.find("…") != std::string::npos, c.shortened);
  // The number in front and the extension behind must both survive, so the cut falls inside the
  // source's own name.
  EXPECT_TRUE(copy_name.starts_with("21_04_0501002_37_xxx"));
  EXPECT_TRUE(copy_name.ends_with("xxx.xml"));
  EXPECT_EQ(folder_contents(dir.path() / "out").size(), 1u);
}

// With the prefix, 238 bytes make 238 + 17 = 255, which still fits unchanged. 239 make 256, one
// too many, and are cut to 255. The longest source name would give 272 and is cut to 255 as well.
INSTANTIATE_TEST_SUITE_P(MoveFilesToTemp, LongCopyNames,
                         ::testing::Values(LongNameCase{"copy_name_of_242_bytes", 225, 242, false},
                                           LongNameCase{"copy_name_of_255_bytes", 238, 255, false},
                                           LongNameCase{"one_byte_too_long", 239, 255, true},
                                           LongNameCase{"longest_source_name", 255, 255, true}),
                         testing::name_of_case<LongNameCase>);

TEST_F(MoveFilesTest, OnAFileSystemIgnoringLetterCaseBothCopiesAreKept) {
  std::string why_not;
  // Mounting needs support and rights that a machine may lack; without them the test is skipped
  // with the reason given.
  const std::unique_ptr<ScratchMount> disk =
      ScratchMount::try_mount(ScratchMount::Kind::fat, 8192, dir_.path(), why_not);
  if (!disk) GTEST_SKIP() << why_not;
  // The two names differ only in the case of one letter. On this disk they mean one file, so
  // comparing them exactly would let the second copy overwrite the first.
  dir_.write("xml/Case.xml", extract_holding({N, N38}));
  dir_.write("xml/sub/case.xml", extract_holding({N}));
  FileSeeker seeker(dir_.text("xml"), path_to_utf8(disk->path()));
  seeker.find_xml_files();
  seeker.process_files();

  const OrderedTextMap moved = seeker.move_files_to_temp({N, N38});

  // The second document keeps its own spelling and gets the number, although no name spelt exactly
  // like it was taken.
  EXPECT_EQ(*moved.find(N), path_to_utf8(disk->path() / "21_04_0501002_37_case (2).xml"));
  // FAT has no hard links, so the two copies of Case.xml cannot share their bytes here and must
  // each be complete.
  EXPECT_EQ(folder_contents(disk->path()),
            (std::map<std::string, std::string>{
                {"21_04_0501002_37_Case.xml", read_file(dir_.path() / "xml/Case.xml")},
                {"21_04_0501002_38_Case.xml", read_file(dir_.path() / "xml/Case.xml")},
                {"21_04_0501002_37_case (2).xml", read_file(dir_.path() / "xml/sub/case.xml")}}));
}

// Where letter case is ignored, a signature spelt in any mix of cases is found by the names
// looked up, and the folder's listing must not rule it out.
TEST_F(MoveFilesTest, OnAFileSystemIgnoringLetterCaseSignaturesInAnyCaseAreCopied) {
  std::string why_not;
  const std::unique_ptr<ScratchMount> disk =
      ScratchMount::try_mount(ScratchMount::Kind::fat, 8192, dir_.path(), why_not);
  if (!disk) GTEST_SKIP() << why_not;
  // Made relative to the test folder because write and text are given such names. Here the sources
  // lie on the disk that ignores case, and the copies do not.
  const std::string in = path_to_utf8(disk->path().lexically_relative(dir_.path()) / "in") + "/";
  const std::string document = extract_holding({N});
  for (const char* name : {"Report.xml", "выписка.xml", "other.xml"}) dir_.write(in + name, document);
  // Two forms of signature name are covered: the full document name with ".sig", and here below
  // the stem with "_xml.sig". No signature is made for other.xml, so it must get none.
  dir_.write(in + "REPORT.XML.Sig", "report signature");
  dir_.write(in + "выписка_Xml.SiG", "выписка signature");
  FileSeeker seeker(dir_.text(in), dir_.text("out"));
  seeker.find_xml_files();
  seeker.process_files();

  seeker.move_files_to_temp({N});

  // The copies' suffixes are compared in lower case: here the copy takes the spelling looked
  // up, not the stored one, which only Windows tells.
  std::map<std::string, std::string> copies;
  for (const auto& [name, content] : folder_contents(dir_.path() / "out")) {
    std::string lowered_suffix = name;
    // Starts at the last dot, so the rest of the name is still compared exactly. Without a dot
    // rfind gives the largest value and the loop does not run.
    for (std::size_t i = name.rfind('.'); i < name.size(); ++i) {
      // tolower is defined for values of unsigned char only; a plain char may be negative for
      // bytes beyond ASCII.
      lowered_suffix[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    }
    copies[lowered_suffix] = content;
  }
  // Five files from three documents: two have a signature and other.xml has none.
  EXPECT_EQ(copies, (std::map<std::string, std::string>{{"21_04_0501002_37_Report.xml", document},
                                                        {"21_04_0501002_37_Report.xml.sig", "report signature"},
                                                        {"21_04_0501002_37_other.xml", document},
                                                        {"21_04_0501002_37_выписка.xml", document},
                                                        {"21_04_0501002_37_выписка_xml.sig", "выписка signature"}}));
}

TEST_F(MoveFilesTest, BeforeProcessFilesNothingIsCopied) {
  dir_.write("xml/a.xml", extract_holding({N}));
  FileSeeker seeker(dir_.text("xml"), dir_.text("out"));
  seeker.find_xml_files();

  // Copying works from the records, which process_files fills; a list of found files alone is not
  // enough.
  EXPECT_TRUE(seeker.move_files_to_temp({N}).empty());
  // The folder exists even so, because the constructor made it; is_empty would throw on a missing
  // one.
  EXPECT_TRUE(fs::is_empty(dir_.path() / "out"));
}

}  // namespace
}  // namespace morwick
