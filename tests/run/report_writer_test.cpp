/*
 * Pins down the text compose_report builds and the file create_report makes of it. Two whole
 * reports are compared with stored files, one for each kind of line break. The other text tests
 * search for fragments or check the end of the text, so they also fix the order of the sections.
 * The create_report tests work in a temporary folder: they read the written file back and compare
 * it with what compose_report returns for the same arguments, or check what a failed write leaves
 * behind.
 */
#include "run/report_writer.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "platform/utf8_path.hpp"
#include "support/case_name.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace morwick {
namespace {

using testing::read_file;
using testing::TempDir;

// Comparison is byte for byte, so an editor or checkout that converts line breaks in the data
// folder makes these tests fail.
std::string expected_file(const char* name) { return read_file(fs::path(MORWICK_TEST_DATA_DIR) / name); }

// Naming the value type lets the nested braces at the call sites become entries; a repeated number
// is allowed.
CopyList copies(std::initializer_list<CopyList::value_type> entries) { return CopyList(entries); }

// The numbers of a set in its order, as the report takes them.
NumbersInOrder in_order(const NumberSet& numbers) { return NumbersInOrder(numbers.begin(), numbers.end()); }

// A run with a list: a number whose code-point order differs from its numeric order, a
// one-digit first group, copies listed in the order of their first copy, not sorted.
TEST(Report, WithUpdatedListMatchesExpectedFileByteForByte) {
  const SeekerStatistics stats{4, 3, 5, 3};
  // In code-point order "21:" comes before "2:" because '1' sorts before ':', and ":37" comes
  // before ":4" because '3' sorts before '4'. Numeric order would reverse both.
  const NumberSet unique{"21:04:0501002:4", "2:1:123456:1", "21:04:0501002:37"};
  const CopyList moved = copies({
      {"21:04:0501002:4", "/r/all_xml_files/21_04_0501002_4_b.xml"},
      {"2:1:123456:1", "/r/all_xml_files/2_1_123456_1_c.xml"},
      {"21:04:0501002:37", "/r/all_xml_files/21_04_0501002_37_a.xml"},
  });
  // The 2 is the number of copies made for the list and the 0 the number of files not written;
  // both are passed separately from the three entries in moved.
  EXPECT_EQ(compose_report(stats, in_order(unique), moved, true, "/home/user/списки/номера.xlsx", 2, 0, "\n"),
            expected_file("report_with_list_lf.txt"));
}

// The line break is an argument, so the carriage-return form is checked on any platform, not just
// where it is the default.
TEST(Report, WithoutListMatchesExpectedFileWithCarriageReturns) {
  const SeekerStatistics stats{2, 1, 2, 2};
  const NumberSet unique{"21:04:0501002:38", "21:04:0501002:37"};
  const CopyList moved = copies({
      {"21:04:0501002:38", "/r/all_xml_files/21_04_0501002_38_a.xml"},
      {"21:04:0501002:37", "/r/all_xml_files/21_04_0501002_37_a.xml"},
  });
  EXPECT_EQ(compose_report(stats, in_order(unique), moved, false, "", 0, 0, "\r\n"),
            expected_file("report_without_list_crlf.txt"));
}

// The spreadsheet section and the block before the numbers under each combination.
struct SectionCase {
  const char* name;
  bool excel_updated;
  // No value and an empty string have the same effect: no spreadsheet section.
  std::optional<std::string> excel_file_path;
  // Decides the count line by itself: zero leaves the line out, whether or not the workbook was
  // updated.
  std::size_t matching_files_count;
  bool section_expected;
  bool count_line_expected;

  // GoogleTest finds this by argument-dependent lookup and prints the case name on failure instead
  // of the raw bytes of the struct.
  friend void PrintTo(const SectionCase& c, std::ostream* os) { *os << c.name; }
};

class ReportSectionTest : public ::testing::TestWithParam<SectionCase> {};

TEST_P(ReportSectionTest, WritesTheSectionOnlyForAnUpdateWithAPath) {
  const SectionCase& c = GetParam();
  const std::string text = compose_report({1, 1, 1, 1}, {"21:04:0501002:37"}, {}, c.excel_updated, c.excel_file_path,
                                          c.matching_files_count, 0, "\n");
  // The last line of the folder structure that is present in each case; the section, when there is
  // one, follows it directly.
  const std::string structure_end = "- processing_report.txt - данный отчет\n";
  // The source is shown by file name alone: "dir/list.xlsx" must come out as "list.xlsx".
  const std::string section =
      "- updated_cadastral_list.xlsx - обновленный Excel файл\n"
      "\n"
      "Excel обработка:\n"
      "- Исходный Excel файл: list.xlsx\n"
      "- Обновленный файл создан: updated_cadastral_list.xlsx\n"
      "- Добавлены колонки:\n"
      "  • 'Найденные файлы' - файлы с кадастровыми номерами\n"
      "  • 'Смежные кадастровые номера' - другие номера из тех же файлов\n"
      "  • 'Кадастровый блок' - первые 3 части номера\n";
  const std::string numbers = "\nНайденные кадастровые номера:\n- 21:04:0501002:37\n";
  // Searching for the three pieces as one string proves nothing stands between them. Without a
  // section, the numbers heading must follow the structure directly.
  EXPECT_NE(text.find(structure_end + (c.section_expected ? section : "") + numbers), std::string::npos) << text;
  // The search above would not notice a second section elsewhere, so the heading is also looked
  // for in the whole text.
  EXPECT_EQ(text.find("Excel обработка:") != std::string::npos, c.section_expected);
  // With a count of 0 this searches for a line ending in ": 0" and expects none, so a zero must
  // drop the line rather than print it.
  EXPECT_EQ(text.find("- Файлов из Excel списка скопировано в 'matching_cadastral_files': " +
                      std::to_string(c.matching_files_count) + "\n") != std::string::npos,
            c.count_line_expected);
  // Without copies the file ends with the last number line.
  EXPECT_TRUE(text.ends_with(numbers));
}

// The section needs both the update flag and a non-empty path, while the count line needs just a
// count above zero. The last case separates the two: not updated with 2 list copies gives the line
// without the section.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportSectionTest,
    ::testing::Values(SectionCase{"NoList", false, "", 0, false, false},
                      SectionCase{"UpdatedWithPath", true, "dir/list.xlsx", 3, true, true},
                      SectionCase{"UpdatedButEveryListCopyFailed", true, "list.xlsx", 0, true, false},
                      SectionCase{"UpdatedWithEmptyPath", true, "", 0, false, false},
                      SectionCase{"UpdatedWithoutPath", true, std::nullopt, 0, false, false},
                      SectionCase{"ListCopiesButWorkbookNotWritten", false, "list.xlsx", 2, false, true}),
    testing::name_of_case<SectionCase>);

// Every copy is listed and counted, also several of one number (a.xml in two folders).
TEST(Report, ListsAndCountsEveryCopy) {
  const CopyList moved = copies({
      {"21:04:0501002:37", "/r/all_xml_files/21_04_0501002_37_a.xml"},
      {"21:04:0501002:37", "/r/all_xml_files/21_04_0501002_37_a (2).xml"},
  });
  const std::string text = compose_report({2, 2, 2, 1}, {"21:04:0501002:37"}, moved, false, "", 0, 0, "\n");
  // The figure follows the entries in moved: two entries for one number give 2, while the reports
  // composed with an empty list say 0.
  EXPECT_NE(text.find("- Файлов скопировано в 'all_xml_files': 2\n"), std::string::npos) << text;
  EXPECT_TRUE(
      text.ends_with("Скопированные файлы:\n"
                     "- 21:04:0501002:37: 21_04_0501002_37_a.xml\n"
                     "- 21:04:0501002:37: 21_04_0501002_37_a (2).xml\n"))
      << text;
}

// A cancelled run's report says so under its title and keeps every other line.
TEST(Report, CancelledRunSaysSoUnderTheTitle) {
  const CopyList moved = copies({{"21:04:0501002:37", "/r/all_xml_files/21_04_0501002_37_a.xml"}});
  // Leaves the last two parameters at their defaults, so this is the report of a run that was not
  // cancelled.
  const std::string whole = compose_report({2, 1, 1, 1}, {"21:04:0501002:37"}, moved, false, "", 0, 0, "\n");
  const std::string cancelled =
      compose_report({2, 1, 1, 1}, {"21:04:0501002:37"}, moved, false, "", 0, 0, "\n", {}, true);
  const std::string title = "=== ОТЧЕТ О ОБРАБОТКЕ XML ФАЙЛОВ ===\n\n";
  // Must be an ASSERT: the substr below cuts off title.size() bytes, which makes sense only if the
  // text really begins with the title.
  ASSERT_TRUE(whole.starts_with(title));
  // The expected text is built from the uncancelled report, so a difference in any other line
  // fails as well.
  EXPECT_EQ(cancelled, title + "Обработка прервана пользователем\n\n" + whole.substr(title.size()));
}

// The line of files not written comes only with a failure, right after the copy counts.
struct FailedLineCase {
  const char* name;
  std::size_t matching_files_count;
  std::size_t failed_files;
  std::string counts;  // the lines from the copy count to the empty line

  friend void PrintTo(const FailedLineCase& c, std::ostream* os) { *os << c.name; }
};

class ReportFailedLineTest : public ::testing::TestWithParam<FailedLineCase> {};

TEST_P(ReportFailedLineTest, FollowsTheCopyCounts) {
  const FailedLineCase& c = GetParam();
  const std::string text =
      compose_report({1, 1, 1, 1}, {"21:04:0501002:37"}, {}, false, "", c.matching_files_count, c.failed_files, "\n");
  // Anchored between the line of unique numbers and the structure heading, so an extra, missing or
  // misplaced count line breaks the match.
  EXPECT_NE(text.find("- Уникальных номеров: 1\n" + c.counts + "\n📁 Структура результатов:\n"), std::string::npos)
      << text;
  // The heading for unreadable list cells contains the same words; the check holds because no
  // findings are passed here.
  EXPECT_EQ(text.find("не удалось") != std::string::npos, c.failed_files > 0);
}

// In the last case 2 list copies and 1 failure give three lines in this order: copies, list
// copies, failures.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportFailedLineTest,
    ::testing::Values(FailedLineCase{"NoFailure", 0, 0, "- Файлов скопировано в 'all_xml_files': 0\n"},
                      FailedLineCase{"FailedCopies", 0, 3,
                                     "- Файлов скопировано в 'all_xml_files': 0\n"
                                     "- Файлов не удалось записать: 3\n"},
                      FailedLineCase{"FailedWithListCopies", 2, 1,
                                     "- Файлов скопировано в 'all_xml_files': 0\n"
                                     "- Файлов из Excel списка скопировано в 'matching_cadastral_files': 2\n"
                                     "- Файлов не удалось записать: 1\n"}),
    testing::name_of_case<FailedLineCase>);

TEST(Report, NamesWhatEarlierRunsLeftAndWhyNamesWereChosenAfresh) {
  RunFindings findings;
  // The second entry has an empty explanation, so its line is the bare name without a colon.
  findings.earlier_copies = {{"all_xml_files/21_04_0501002_4_b.xml", "копия документа b.xml"}, {"notes.txt", ""}};
  // Holds just the first half of the sentence; the report adds a colon and what followed for the
  // names of the copies.
  findings.copy_record_problem = "Запись о копиях прежних обработок повреждена";
  findings.skipped_inputs = {{"c.zip", "архив обрезан (скачан не полностью?)"}};
  const std::string text = compose_report({}, {}, {}, false, std::nullopt, 0, 0, "\n", findings);
  // The order is fixed by the report: the record problem, then the files left over, then the
  // skipped inputs.
  EXPECT_TRUE(
      text.ends_with("\n\nНайденные кадастровые номера:\n"
                     "\nЗапись о копиях прежних обработок повреждена: имена копий выбраны заново, ни одна копия "
                     "не легла рядом с чужой подписью\n"
                     "\nФайлы, оставшиеся от прежних обработок (не удалены):\n"
                     "- all_xml_files/21_04_0501002_4_b.xml: копия документа b.xml\n"
                     "- notes.txt\n"
                     "\nПропущенные файлы и архивы (не прочитаны):\n"
                     "- c.zip: архив обрезан (скачан не полностью?)\n"))
      << text;
}

TEST(Report, NamesTheListsCellsWithoutANumberByRow) {
  RunFindings findings;
  findings.list = ListFindings{"список.xlsx", "Кадастровый номер", 1, {"21:04:0501002:9"}, std::nullopt};
  // The first value is the row shown in the report. A cell with two numbers, as in row 5, is also
  // listed as having none, and the two entries give the count of 2.
  findings.list->passed_over = {{3, "КН 21:04:0501000:5 (участок)"}, {5, "21:04:0501002:37;21:04:0501000:7"}};
  // These are ready-made texts, printed as they are; unlike the passed-over cells they get no
  // count line at the top.
  findings.list->unreadable_cells = {"строка 2, колонка D"};
  const std::string text = compose_report({}, {}, {}, false, std::nullopt, 0, 0, "\n", findings);
  EXPECT_TRUE(
      text.ends_with("\nСписок номеров: список.xlsx\n"
                     "- Колонка: Кадастровый номер\n"
                     "- Номеров в списке: 1\n"
                     "- Не найдено в XML файлах: 1\n"
                     "- Ячеек без номера: 2\n"
                     "\nНомера из списка, не найденные в XML файлах:\n"
                     "- 21:04:0501002:9\n"
                     "\nЯчейки списка без кадастрового номера (пропущены):\n"
                     "- строка 3: КН 21:04:0501000:5 (участок)\n"
                     "- строка 5: 21:04:0501002:37;21:04:0501000:7\n"
                     "\nЯчейки списка, которые не удалось прочитать (в обновленном файле пусты):\n"
                     "- строка 2, колонка D\n"))
      << text;
}

// The numbers heading stays even with nothing under it, while the copies heading is left out.
TEST(Report, WithoutNumbersOrCopiesEndsWithTheNumbersHeading) {
  EXPECT_TRUE(
      compose_report({}, {}, {}, false, std::nullopt, 0, 0, "\n").ends_with("\n\nНайденные кадастровые номера:\n"));
}

TEST(CreateReport, WritesTheComposedTextWithoutByteOrderMark) {
  TempDir dir;
  const SeekerStatistics stats{1, 1, 1, 1};
  // No file is created under this name: the report needs just the path's last part, and the folder
  // must hold a single entry at the end.
  const std::string copy_path = dir.text("21_04_0501002_37_a.xml");
  const CopyList moved = copies({{"21:04:0501002:37", copy_path}});
  create_report(dir.text(), stats, {"21:04:0501002:37"}, moved, false, "", 0);

  const std::string written = read_file(dir.path() / "processing_report.txt");
  // Both calls leave the line break at its default, so the comparison holds on each platform.
  EXPECT_EQ(written, compose_report(stats, {"21:04:0501002:37"}, moved, false, "", 0));
  EXPECT_TRUE(written.starts_with("==="));
  EXPECT_TRUE(written.ends_with(std::string("21_04_0501002_37_a.xml") + std::string(kPlatformLineBreak)));
  // Nothing but the report: the temporary file was renamed into place.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(CreateReport, ReplacesALongerEarlierReportWhole) {
  TempDir dir;
  NumberSet many;
  // 10 to 59 gives 50 numbers, which makes the first report much longer than the second; a write
  // over the old bytes would leave a tail.
  for (int i = 10; i < 60; ++i) many.insert("21:04:0501002:" + std::to_string(i));
  create_report(dir.text(), {50, 50, 50, 50}, in_order(many), {}, false, "", 0);
  create_report(dir.text(), {1, 1, 1, 1}, {"21:04:0501002:37"}, {}, false, "", 0);
  EXPECT_EQ(read_file(dir.path() / "processing_report.txt"),
            compose_report({1, 1, 1, 1}, {"21:04:0501002:37"}, {}, false, "", 0));
}

TEST(CreateReport, FailsWhenTheNameIsTakenByADirectory) {
  TempDir dir;
  // The inner folder makes the directory non-empty, so a rename cannot replace it.
  dir.make_dir("processing_report.txt/inner");
  EXPECT_THROW(create_report(dir.text(), {}, {}, {}, false, "", 0), fs::filesystem_error);
  EXPECT_TRUE(fs::is_directory(dir.path() / "processing_report.txt" / "inner"));
  // The one entry left is the directory itself.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1) << "temporary file left";
}

TEST(CreateReport, KeepsAReadOnlyEarlierReportAndFails) {
  TempDir dir;
  const fs::path report = dir.write("processing_report.txt", "earlier report\n");
  // Replaces the whole mode, which removes write access. On POSIX a rename over such a file needs
  // write access to the folder alone, so the failure has to come from a step that looks at the old
  // file itself.
  fs::permissions(report, fs::perms::owner_read | fs::perms::group_read, fs::perm_options::replace);
  EXPECT_THROW(create_report(dir.text(), {}, {}, {}, false, "", 0), fs::filesystem_error);
  EXPECT_EQ(read_file(report), "earlier report\n");
}

// The results folder has to exist beforehand: create_report throws and does not create it.
TEST(CreateReport, FailsWhenTheResultsFolderIsMissing) {
  TempDir dir;
  EXPECT_THROW(create_report(dir.text("missing"), {}, {}, {}, false, "", 0), fs::filesystem_error);
  EXPECT_FALSE(fs::exists(dir.path() / "missing"));
}

}  // namespace
}  // namespace morwick
