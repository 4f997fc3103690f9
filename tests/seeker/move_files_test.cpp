// Copies into the target folder: names, the copies map, the diagnostics, and what a
// copy keeps of its source.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <ostream>

#include "diagnostics.hpp"
#include "file_seeker.hpp"
#include "seeker_fixtures.hpp"
#include "support/case_name.hpp"
#include "support/temp_dir.hpp"
#include "utf8_path.hpp"

namespace fs = std::filesystem;

namespace morwick {
namespace {

using testing::extract_holding;
using testing::read_file;
using testing::TempDir;

constexpr const char* N = "21:04:0501002:37";
constexpr const char* N38 = "21:04:0501002:38";

// The names in a folder and each file's content.
std::map<std::string, std::string> folder_contents(const fs::path& folder) {
  std::map<std::string, std::string> contents;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    contents[path_to_utf8(entry.path().filename())] = read_file(entry.path());
  }
  return contents;
}

struct CopyCase {
  std::string name;
  // Source files under the base folder. A file directly in it comes before any file of a
  // sub-folder, which fixes the record order.
  std::vector<std::pair<std::string, std::string>> sources;
  // Copy names already in the target folder, read-only, from an earlier run.
  std::vector<std::string> read_only_copies;
  NumberSet to_move;
  std::vector<std::pair<std::string, std::string>> expected_moved;  // number -> copy name
  std::map<std::string, std::string> expected_copies;               // copy name -> source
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
  for (const std::string& name : c.read_only_copies) {
    fs::permissions(dir.write("out/" + name, "earlier run"), fs::perms::owner_read | fs::perms::group_read);
  }
  FileSeeker seeker(dir.text("xml"), dir.text("out"));
  seeker.find_xml_files();
  seeker.process_files();

  DiagnosticCapture capture;
  const OrderedTextMap moved = seeker.move_files_to_temp(c.to_move);

  OrderedTextMap expected_moved;
  for (const auto& [number, name] : c.expected_moved) expected_moved.set(number, dir.text("out/" + name));
  EXPECT_EQ(moved, expected_moved);
  std::map<std::string, std::string> expected_folder;
  for (const auto& [name, source] : c.expected_copies) expected_folder[name] = content_of.at(source);
  for (const std::string& name : c.read_only_copies) expected_folder[name] = "earlier run";
  EXPECT_EQ(folder_contents(dir.path() / "out"), expected_folder);

  std::vector<std::string> failures;
  std::size_t copied_lines = 0;
  for (const std::string& line : capture.lines()) {
    if (line.starts_with("Ошибка при копировании файла ")) failures.push_back(line);
    if (line.starts_with("Файл скопирован: ")) ++copied_lines;
  }
  EXPECT_EQ(copied_lines, c.expected_copies.size());
  ASSERT_EQ(failures.size(), c.expected_failed_sources.size());
  for (std::size_t i = 0; i < failures.size(); ++i) {
    EXPECT_EQ(failures[i], "Ошибка при копировании файла " + dir.text("xml/" + c.expected_failed_sources[i]) +
                               ": Permission denied");
  }
}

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

  EXPECT_EQ(capture.lines(),
            (std::vector<std::string>{"Файл скопирован: a.xml -> " + dir_.text("out/21_04_0501002_37_a.xml")}));
}

TEST_F(MoveFilesTest, LaterCallReplacesCopiesOfTheSameName) {
  dir_.write("xml/a.xml", extract_holding({N}));
  dir_.write("xml/sub/a.xml", extract_holding({N}));
  FileSeeker seeker = processed_seeker();
  seeker.move_files_to_temp({N});
  const std::map<std::string, std::string> first_round = folder_contents(dir_.path() / "out");

  // A new run over the same target: its names start afresh and replace the old copies.
  dir_.write("xml/a.xml", extract_holding({N, "1:1:123456:1"}));
  FileSeeker next_run = processed_seeker();
  const OrderedTextMap moved = next_run.move_files_to_temp({N});

  EXPECT_EQ(moved.find(N) == nullptr ? "" : *moved.find(N), dir_.text("out/21_04_0501002_37_a (2).xml"));
  const std::map<std::string, std::string> second_round = folder_contents(dir_.path() / "out");
  ASSERT_EQ(second_round.size(), 2u);
  EXPECT_EQ(second_round.at("21_04_0501002_37_a.xml"), read_file(dir_.path() / "xml" / "a.xml"));
  EXPECT_EQ(second_round.at("21_04_0501002_37_a (2).xml"), first_round.at("21_04_0501002_37_a (2).xml"));
}

TEST_F(MoveFilesTest, CopyKeepsTimestampsAndPermissionBits) {
  const fs::path source = dir_.write("xml/a.xml", extract_holding({N}));
  fs::permissions(source, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const auto long_ago = fs::last_write_time(source) - std::chrono::hours(24 * 400);
  fs::last_write_time(source, long_ago);
  FileSeeker seeker = processed_seeker();

  seeker.move_files_to_temp({N});

  const fs::path copy = dir_.path() / "out" / "21_04_0501002_37_a.xml";
  EXPECT_EQ(fs::last_write_time(copy), long_ago);
  EXPECT_EQ(fs::status(copy).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(read_file(copy), read_file(source));
}

TEST_F(MoveFilesTest, ReadOnlySourceGivesReadOnlyCopyThatALaterCopyCannotReplace) {
  const fs::path source = dir_.write("xml/a.xml", extract_holding({N, N38}));
  fs::permissions(source, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  FileSeeker seeker = processed_seeker();
  seeker.move_files_to_temp({N});
  const fs::path copy = dir_.path() / "out" / "21_04_0501002_37_a.xml";
  EXPECT_EQ(fs::status(copy).permissions() & fs::perms::owner_write, fs::perms::none);

  DiagnosticCapture capture;
  const OrderedTextMap moved = seeker.move_files_to_temp({N, N38});

  EXPECT_FALSE(moved.contains(N));
  EXPECT_TRUE(moved.contains(N38));
  EXPECT_EQ(capture.lines().at(0), "Ошибка при копировании файла " + dir_.text("xml/a.xml") + ": Permission denied");
  // Neither the refused copy nor any temporary file is left behind.
  EXPECT_EQ(folder_contents(dir_.path() / "out").size(), 2u);
}

TEST_F(MoveFilesTest, SourceThatVanishedIsSkippedWithoutALine) {
  dir_.write("xml/a.xml", extract_holding({N}));
  dir_.write("xml/sub/b.xml", extract_holding({N}));
  FileSeeker seeker = processed_seeker();
  fs::remove(dir_.path() / "xml" / "sub" / "b.xml");
  std::vector<std::pair<std::size_t, std::size_t>> progress;
  seeker.set_progress_callback([&](std::size_t done, std::size_t total) { progress.emplace_back(done, total); });

  DiagnosticCapture capture;
  const OrderedTextMap moved = seeker.move_files_to_temp({N});

  EXPECT_EQ(*moved.find(N), dir_.text("out/21_04_0501002_37_a.xml"));
  EXPECT_EQ(capture.lines().size(), 1u);
  EXPECT_EQ(progress, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 2}, {2, 2}}));
}

TEST_F(MoveFilesTest, BeforeProcessFilesNothingIsCopied) {
  dir_.write("xml/a.xml", extract_holding({N}));
  FileSeeker seeker(dir_.text("xml"), dir_.text("out"));
  seeker.find_xml_files();

  EXPECT_TRUE(seeker.move_files_to_temp({N}).empty());
  EXPECT_TRUE(fs::is_empty(dir_.path() / "out"));
}

}  // namespace
}  // namespace morwick
