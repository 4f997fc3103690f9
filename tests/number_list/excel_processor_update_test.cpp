// ExcelProcessor's update: the three added columns, first-file attribution, the output
// path, failures, and the written workbook as an independent reader sees it.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "number_list/excel_processor.hpp"
#include "openpyxl_check.hpp"
#include "platform/diagnostics.hpp"
#include "platform/utf8_path.hpp"
#include "spreadsheet/xlsx_reader.hpp"
#include "spreadsheet/xlsx_writer.hpp"
#include "support/case_name.hpp"
#include "support/temp_dir.hpp"
#include "support/windows_skip.hpp"
#include "xlsx_package.hpp"

namespace morwick::testing {
namespace {

// All three lie in block 21:04:0501002 and differ only in the last part. Compared as text, 37
// comes before 4 because '3' is below '4', so the expected neighbour lists below run 37, 4, 5 and
// not in numeric order.
const std::string kN37 = "21:04:0501002:37";
const std::string kN4 = "21:04:0501002:4";
const std::string kN5 = "21:04:0501002:5";

// Entries go in one by one in the order written. A number given twice keeps its first path, so an
// entry's place in the braces can matter to a test.
CadastralToFileMap map_of(std::initializer_list<std::pair<std::string, std::string>> entries) {
  CadastralToFileMap map;
  for (const auto& [number, path] : entries) map.insert_if_absent(number, path);
  return map;
}

// GoogleTest builds a new fixture for every test, so each starts with its own folder. The file
// names are fixed: list.xlsx goes in and out.xlsx comes out, and a test may read out.xlsx again
// after update() returns.
class ExcelUpdate : public ::testing::Test {
 protected:
  // Loads rows as the list and runs the update into out.xlsx; returns the written table.
  std::string update(const ListRows& rows, const CadastralToFileMap& map) {
    write_list(dir_.path() / "list.xlsx", rows);
    ExcelProcessor processor(dir_.text("list.xlsx"));
    DiagnosticCapture capture;
    // EXPECT and not ASSERT: a fatal assertion leaves the function with a plain return, which the
    // compiler refuses in one that returns a string. After a failed load the steps below therefore
    // still run.
    EXPECT_TRUE(processor.load_excel_file());
    EXPECT_TRUE(processor.update_excel_with_file_info(views_of(map), dir_.text("out.xlsx")));
    // Only the last line is compared, because a successful load has already written its own line
    // to the same capture.
    EXPECT_EQ(capture.lines().back(), "Обновленный Excel файл сохранен: " + dir_.text("out.xlsx"));
    // The text has one line per row, labels first. Texts stand in quotes, numbers are bare (3.0
    // shows as 3) and a missing cell is a dash. The whole sheet is compared, so a stray column or
    // row fails the test as well.
    return describe_table(spreadsheet::read_xlsx_file(dir_.path() / "out.xlsx"));
  }

  TempDir dir_;
};

// a.xml holds 37 and 4; b.xml, reached later, holds 4 and 5: 4 stays with a.xml.
TEST_F(ExcelUpdate, FirstFileAttribution) {
  // The map holds one path per number, so b.xml's own copy of 4 cannot appear in it. That is why
  // the row of 5 has a dash for neighbours although 4 stands in b.xml too.
  const auto map = map_of({{kN37, "/x/a.xml"}, {kN4, "/x/a.xml"}, {kN5, "/x/b.xml"}});
  EXPECT_EQ(update({{"Кадастровый номер"}, {kN37}, {kN4}, {kN5}}, map),
            "\"Кадастровый номер\" | \"Найденные файлы\" | \"Смежные кадастровые номера\" | \"Кадастровый блок\"\n"
            "\"21:04:0501002:37\" | \"a.xml\" | \"21:04:0501002:4\" | \"21:04:0501002\"\n"
            "\"21:04:0501002:4\" | \"a.xml\" | \"21:04:0501002:37\" | \"21:04:0501002\"\n"
            "\"21:04:0501002:5\" | \"b.xml\" | - | \"21:04:0501002\"\n");
}

// A file's numbers need not come one after another in the map.
TEST_F(ExcelUpdate, AFilesNumbersSpreadThroughTheMapAreItsNeighbours) {
  // b.xml's entry is placed between the two of a.xml, so collecting neighbours only from adjoining
  // entries would lose 4. The list has no row for 4, yet 4 is still named beside 37: neighbours
  // come from the map, not from the list.
  const auto map = map_of({{kN37, "/x/a.xml"}, {kN5, "/x/b.xml"}, {kN4, "/x/a.xml"}});
  EXPECT_EQ(update({{"Кадастровый номер"}, {kN37}, {kN5}}, map),
            "\"Кадастровый номер\" | \"Найденные файлы\" | \"Смежные кадастровые номера\" | \"Кадастровый блок\"\n"
            "\"21:04:0501002:37\" | \"a.xml\" | \"21:04:0501002:4\" | \"21:04:0501002\"\n"
            "\"21:04:0501002:5\" | \"b.xml\" | - | \"21:04:0501002\"\n");
}

// The list keeps its shape: a title row stays above the header, blank header cells stay
// blank, and the added labels go in the header row.
TEST_F(ExcelUpdate, TitleRowAndBlankHeaderCellsStayAsTheyWere) {
  const ListCell blank{};
  const auto map = map_of({{kN37, "/x/a.xml"}});
  // The third column has no label but still counts, so the added columns start at the fourth.
  // Number 99 is well formed but has no file in the map, and then even its block stays blank,
  // though the block could be cut from the number itself.
  EXPECT_EQ(update({{"Участки 2024 года", blank, blank},
                    {"№", "Кадастровый номер", blank},
                    {1.0, kN37, "заметка"},
                    {2.0, "21:04:0501002:99", blank}},
                   map),
            "\"Участки 2024 года\" | - | - | - | - | -\n"
            "\"№\" | \"Кадастровый номер\" | - | \"Найденные файлы\" | \"Смежные кадастровые номера\" | "
            "\"Кадастровый блок\"\n"
            "1 | \"21:04:0501002:37\" | \"заметка\" | \"a.xml\" | - | \"21:04:0501002\"\n"
            "2 | \"21:04:0501002:99\" | - | - | - | -\n");
}

// A title above the number column itself: its header row gets the added labels too
// (regression: they went beside the title, and the header was written as data).
TEST_F(ExcelUpdate, TitleAboveTheNumberColumnKeepsItsHeaderRow) {
  const ListCell blank{};
  // Two columns become five, and the title row is padded with blanks above the added labels. The
  // file holds 37 alone, so the neighbours cell is blank while the file name and block are filled.
  EXPECT_EQ(update({{"Реестр", blank}, {"Кадастровый номер", "Площадь"}, {kN37, 3.0}}, map_of({{kN37, "/x/a.xml"}})),
            "\"Реестр\" | - | - | - | -\n"
            "\"Кадастровый номер\" | \"Площадь\" | \"Найденные файлы\" | \"Смежные кадастровые номера\" | "
            "\"Кадастровый блок\"\n"
            "\"21:04:0501002:37\" | 3 | \"a.xml\" | - | \"21:04:0501002\"\n");
}

// With a single column there are no blank cells beside the title to tell it from a header, unlike
// in the test above. The added labels must still land in the second row.
TEST_F(ExcelUpdate, TitleAboveAListOfOneColumnKeepsItsHeaderRow) {
  EXPECT_EQ(update({{"Реестр участков"}, {"Кадастровый номер"}, {kN37}}, map_of({{kN37, "/x/a.xml"}})),
            "\"Реестр участков\" | - | - | -\n"
            "\"Кадастровый номер\" | \"Найденные файлы\" | \"Смежные кадастровые номера\" | \"Кадастровый блок\"\n"
            "\"21:04:0501002:37\" | \"a.xml\" | - | \"21:04:0501002\"\n");
}

// The map is filled in the order 5, 4, 37, 99:99:999999:1, while the expected text runs 37, 4,
// 99:99:999999:1. The neighbours must therefore be sorted, not listed as they were inserted.
TEST_F(ExcelUpdate, RowsMatchByTrimmedKeyWithNumbersInCodePointOrder) {
  // One file holds 37, 4, 5 and 99:99:999999:1, which the list does not hold.
  const auto map = map_of({{kN5, "/x/c.xml"}, {kN4, "/x/c.xml"}, {kN37, "/x/c.xml"}, {"99:99:999999:1", "/x/c.xml"}});
  // The first row matches once its plain and no-break spaces are trimmed, but the cell is written
  // back with them. The second repeats the number and gets the same texts. The last three show
  // what does not match: a number inside other text, an empty cell, and a number that the map
  // lacks.
  EXPECT_EQ(update({{"Кадастровый номер", "Прочее"},
                    {" " + kN5 + "\u00A0", 1.0},
                    {kN5, 2.0},
                    {"см. " + kN5, 3.0},
                    {ListCell{}, 4.0},
                    {"77:01:0001001:1", 5.0}},
                   map),
            "\"Кадастровый номер\" | \"Прочее\" | \"Найденные файлы\" | \"Смежные кадастровые номера\" | \"Кадастровый "
            "блок\"\n"
            "\" 21:04:0501002:5\u00A0\" | 1 | \"c.xml\" | \"21:04:0501002:37, 21:04:0501002:4, 99:99:999999:1\" | "
            "\"21:04:0501002\"\n"
            "\"21:04:0501002:5\" | 2 | \"c.xml\" | \"21:04:0501002:37, 21:04:0501002:4, 99:99:999999:1\" | "
            "\"21:04:0501002\"\n"
            "\"см. 21:04:0501002:5\" | 3 | - | - | -\n"
            "- | 4 | - | - | -\n"
            "\"77:01:0001001:1\" | 5 | - | - | -\n");
}

TEST_F(ExcelUpdate, ExistingAddedColumnIsOverwrittenInPlace) {
  const auto map = map_of({{kN37, "/x/a.xml"}});
  // The block column keeps its place before the address, and only the two missing columns are
  // appended. The row of 4 has no file, so its "old" must be cleared: a value left from an earlier
  // update would pass for a result of this one.
  EXPECT_EQ(update({{"Кадастровый номер", "Кадастровый блок", "Адрес"}, {kN37, "old", "a"}, {kN4, "old", "b"}}, map),
            "\"Кадастровый номер\" | \"Кадастровый блок\" | \"Адрес\" | \"Найденные файлы\" | \"Смежные кадастровые "
            "номера\"\n"
            "\"21:04:0501002:37\" | \"21:04:0501002\" | \"a\" | \"a.xml\" | -\n"
            "\"21:04:0501002:4\" | - | \"b\" | - | -\n");
}

// The updated workbook given back as the list: the user's own column is chosen again
// (not "Смежные кадастровые номера", whose label holds a stronger keyword than "КН"),
// and a second update gives the same workbook.
TEST_F(ExcelUpdate, UpdatedWorkbookGivenBackAsTheListMatchesAgain) {
  const auto map = map_of({{kN37, "/x/a.xml"}, {kN4, "/x/a.xml"}});
  const std::string first = update({{"КН", "Адрес"}, {kN37, "a"}, {kN4, "b"}}, map);
  EXPECT_EQ(first,
            "\"КН\" | \"Адрес\" | \"Найденные файлы\" | \"Смежные кадастровые номера\" | \"Кадастровый блок\"\n"
            "\"21:04:0501002:37\" | \"a\" | \"a.xml\" | \"21:04:0501002:4\" | \"21:04:0501002\"\n"
            "\"21:04:0501002:4\" | \"b\" | \"a.xml\" | \"21:04:0501002:37\" | \"21:04:0501002\"\n");
  // The workbook that update() has just written becomes the list. It already carries all three
  // added labels, so the second update must fill those columns again; appending them once more
  // would turn five columns into eight.
  ExcelProcessor again(dir_.text("out.xlsx"));
  DiagnosticCapture capture;
  ASSERT_TRUE(again.load_excel_file());
  EXPECT_EQ(again.cadastral_column(), "КН");
  ASSERT_TRUE(again.update_excel_with_file_info(views_of(map), dir_.text("again.xlsx")));
  EXPECT_EQ(describe_table(spreadsheet::read_xlsx_file(dir_.path() / "again.xlsx")), first);
}

// Linux file names may hold bytes that are no UTF-8 (a name written in windows-1251):
// they reach the workbook as U+FFFD, and the workbook stays readable.
TEST_F(ExcelUpdate, FileNameThatIsNoUtf8IsRepaired) {
  MORWICK_SKIP_ON_WINDOWS("Windows names are UTF-16: the walk never gives a name that is no UTF-8");
  // Each of the two bytes opens a two-byte UTF-8 sequence that is never completed, so each becomes
  // one U+FFFD. The underscore also ends the second escape: a hex digit right after it would be
  // read as part of the same character.
  const auto map = map_of({{kN37, "/x/\xCA\xCD_37.xml"}});
  EXPECT_EQ(update({{"КН"}, {kN37}}, map),
            "\"КН\" | \"Найденные файлы\" | \"Смежные кадастровые номера\" | \"Кадастровый блок\"\n"
            "\"21:04:0501002:37\" | \"\uFFFD\uFFFD_37.xml\" | - | \"21:04:0501002\"\n");
  // This check comes last because it needs openpyxl. Where that is absent the test is marked
  // skipped, but the comparison through the project's own reader has already run.
  const std::optional<std::string> dump = openpyxl_dump(dir_.path() / "out.xlsx");
  if (!dump) GTEST_SKIP() << kOpenpyxlMissing;
  EXPECT_NE(dump->find("str:\uFFFD\uFFFD_37.xml"), std::string::npos) << *dump;
}

// One file holds more numbers than a cell can list: each row's text stops within the
// cell, says how many numbers it leaves out, and never lists the row's own number.
TEST_F(ExcelUpdate, NumbersOfALargeFileAreCutVisibly) {
  // All 3000 numbers with their separators come to about 58,900 bytes, while an Excel cell holds
  // at most 32,767 characters, so every row's text has to be cut.
  CadastralToFileMap map;
  ListRows rows = {{"КН"}};
  constexpr int kCount = 3000;
  for (int i = 1; i <= kCount; ++i) {
    const std::string number = "21:04:0501002:" + std::to_string(i);
    map.insert_if_absent(number, "/x/plan.xml");
    // Three rows are enough. As text, 1 sorts first and so falls inside the listed part. The 1111
    // numbers whose last part begins with 1 take about 22,100 bytes and the 1111 beginning with 2
    // as much again, so the cut falls among the latter, before 2999 and 3000.
    if (i == 1 || i == 2999 || i == 3000) rows.push_back({number});
  }
  update(rows, map);
  const spreadsheet::Table written = spreadsheet::read_xlsx_file(dir_.path() / "out.xlsx");
  const std::size_t adjacent = *written.find_column("Смежные кадастровые номера");
  for (std::size_t row = 0; row < 3; ++row) {
    const std::string text(written.cell(row, adjacent).text);
    // The comma closes the number: without it the search for the number ending in :1 would also
    // hit the one ending in :10.
    const std::string own = std::string(written.cell(row, 0).text) + ",";
    // size() counts UTF-8 bytes, which are never fewer than the UTF-16 units of the same text, so
    // this bound is at least as strict as one in units.
    EXPECT_LE(text.size(), spreadsheet::kMaxCellUnits);
    EXPECT_EQ((text + ",").find(own), std::string::npos) << row;
    const std::size_t mark = text.rfind("… (ещё ");
    ASSERT_NE(mark, std::string::npos);
    // Every listed number is followed by a comma, the last one too, since the mark comes after it.
    // The commas before the mark thus give the count of listed numbers. In "bbbb, cccc, … (ещё 4)"
    // there are two, and of seven numbers 7 - 1 - 2 = 4 are left out.
    const std::size_t listed = static_cast<std::size_t>(std::count(text.begin(), text.begin() + mark, ','));
    EXPECT_EQ(text.substr(mark), "… (ещё " + std::to_string(kCount - 1 - listed) + ")");
  }
  // The last two rows' numbers lie beyond the cut: both get the same text.
  EXPECT_EQ(written.cell(1, adjacent).text, written.cell(2, adjacent).text);
  // Text order puts 10 right after 1, and 100 after 10. The row of 1 skips its own number, so its
  // list begins with 10.
  EXPECT_TRUE(written.cell(1, adjacent).text.starts_with("21:04:0501002:1, 21:04:0501002:10, "));
  EXPECT_TRUE(written.cell(0, adjacent).text.starts_with("21:04:0501002:10, 21:04:0501002:100, "));
}

// The label has a keyword, so the load succeeds even without a number, and the update goes ahead.
// The map's 37 adds no row: the update fills rows of the list and never creates them.
TEST_F(ExcelUpdate, ListWithoutDataRowsGivesLabelRowAlone) {
  EXPECT_EQ(update({{"Кадастровый номер", "Адрес"}}, map_of({{kN37, "/x/a.xml"}})),
            "\"Кадастровый номер\" | \"Адрес\" | \"Найденные файлы\" | \"Смежные кадастровые номера\" | \"Кадастровый "
            "блок\"\n");
}

TEST(ExcelUpdateFailure, WithoutLoadNothingIsWritten) {
  TempDir dir;
  write_list(dir.path() / "list.xlsx", {{"Адрес"}, {"a"}});
  // The first pass updates without loading, the second after a load that found no column. Both
  // must end in the same message and leave no file.
  for (const bool load_first : {false, true}) {
    ExcelProcessor processor(dir.text("list.xlsx"));
    DiagnosticCapture capture;
    if (load_first) {
      EXPECT_FALSE(processor.load_excel_file());  // no column qualifies
    }
    // The temporary map lives until the end of this full expression, so whatever views_of refers
    // to in it stays valid for the whole call.
    EXPECT_FALSE(processor.update_excel_with_file_info(views_of(map_of({{kN37, "/x/a.xml"}})), dir.text("out.xlsx")));
    EXPECT_EQ(capture.lines().back(), "Excel файл не загружен или не найдена колонка с номерами");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.xlsx"));
    // A load that finds no column still keeps the table it read. The single column counted below
    // shows that the update refused before adding its own.
    EXPECT_EQ(processor.table().has_value(), load_first);
    if (load_first) {
      EXPECT_EQ(processor.table()->column_count(), 1u);
    }
  }
}

// The added columns enter the table in memory before the file is written, and a failed write does
// not take them out. The numbers and the chosen column also survive the failure.
TEST(ExcelUpdateFailure, MissingFolderKeepsAddedColumnsInTable) {
  TempDir dir;
  write_list(dir.path() / "list.xlsx", {{"Кадастровый номер"}, {kN37}});
  ExcelProcessor processor(dir.text("list.xlsx"));
  DiagnosticCapture capture;
  ASSERT_TRUE(processor.load_excel_file());
  EXPECT_FALSE(
      processor.update_excel_with_file_info(views_of(map_of({{kN37, "/x/a.xml"}})), dir.text("absent/out.xlsx")));
  EXPECT_EQ(capture.lines().back(), "Ошибка при обновлении Excel файла: No such file or directory");
  EXPECT_EQ(processor.get_statistics()->columns,
            (std::vector<std::string>{"Кадастровый номер", "Найденные файлы", "Смежные кадастровые номера",
                                      "Кадастровый блок"}));
  EXPECT_EQ(processor.get_cadastral_numbers(), NumberSet{kN37});
  EXPECT_EQ(processor.cadastral_column(), "Кадастровый номер");
}

TEST(ExcelUpdateFailure, ReadOnlyTargetIsLeftAsItWas) {
  TempDir dir;
  write_list(dir.path() / "list.xlsx", {{"Кадастровый номер"}, {kN37}});
  const auto target = dir.write("out.xlsx", "earlier workbook");
  // The default option replaces the whole mode, leaving the owner only the right to read, which
  // the comparison at the end needs. On POSIX systems a rename over the file would need write
  // access to the folder alone, so the test also rules out replacing a read-only target that way.
  std::filesystem::permissions(target, std::filesystem::perms::owner_read);
  ExcelProcessor processor(dir.text("list.xlsx"));
  DiagnosticCapture capture;
  ASSERT_TRUE(processor.load_excel_file());
  EXPECT_FALSE(processor.update_excel_with_file_info(views_of(map_of({{kN37, "/x/a.xml"}})), dir.text("out.xlsx")));
  EXPECT_EQ(capture.lines().back(), "Ошибка при обновлении Excel файла: Permission denied");
  EXPECT_EQ(read_file(target), "earlier workbook");
}

TEST(ExcelUpdateOutput, DefaultPathBesideTheList) {
  TempDir dir;
  // The output goes beside the list, so the list is first copied into the test's own folder to
  // keep the shared data folder unchanged. The extra dot in the name shows that only the last
  // suffix goes, and an .xls list still gives an .xlsx workbook.
  std::filesystem::copy_file(std::string(MORWICK_TEST_DATA_DIR) + "/list_xlwt.xls", dir.path() / "my.numbers.xls");
  // No output path and an empty one must both lead to the default. The second pass writes over the
  // first one's workbook.
  for (const std::optional<std::string>& output : {std::optional<std::string>(), std::optional<std::string>("")}) {
    ExcelProcessor processor(dir.text("my.numbers.xls"));
    DiagnosticCapture capture;
    ASSERT_TRUE(processor.load_excel_file());
    EXPECT_TRUE(processor.update_excel_with_file_info(views_of(map_of({{kN37, "/x/a.xml"}})), output));
    EXPECT_EQ(capture.lines().back(), "Обновленный Excel файл сохранен: " + dir.text("my.numbers.updated.xlsx"));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "my.numbers.updated.xlsx"));
  }
}

// The separators are passed as data, not taken from the platform, so Windows paths are tested on
// every system.
struct PathCase {
  const char* name;
  const char* list_path;
  const char* separators;
  const char* expected;

  friend void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }
};

class DefaultOutputPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(DefaultOutputPath, ReplacesLastSuffix) {
  EXPECT_EQ(ExcelProcessor::_default_output_path(GetParam().list_path, GetParam().separators), GetParam().expected);
}

// A dot counts as a suffix only after the last separator and not as the first character of the
// name. In my.lists\numbers the dot belongs to the folder, and .numbers is a whole name, so both
// just gain the ending. A trailing dot is an empty suffix and is replaced: "numbers." gives one
// dot, not two.
INSTANTIATE_TEST_SUITE_P(
    Paths, DefaultOutputPath,
    ::testing::Values(
        PathCase{"WindowsXlsx", R"(C:\lists\numbers.xlsx)", "\\/", R"(C:\lists\numbers.updated.xlsx)"},
        PathCase{"WindowsXls", R"(C:\lists\numbers.xls)", "\\/", R"(C:\lists\numbers.updated.xlsx)"},
        PathCase{"WindowsDotInFileName", R"(C:\lists\my.numbers.xlsx)", "\\/", R"(C:\lists\my.numbers.updated.xlsx)"},
        PathCase{"WindowsNoSuffix", R"(C:\lists\numbers)", "\\/", R"(C:\lists\numbers.updated.xlsx)"},
        PathCase{"WindowsDotInFolderOnly", R"(C:\my.lists\numbers)", "\\/", R"(C:\my.lists\numbers.updated.xlsx)"},
        PathCase{"PosixDotInFolderOnly", "/home/u/my.lists/numbers", "/", "/home/u/my.lists/numbers.updated.xlsx"},
        PathCase{"PosixHiddenFileName", "/home/u/.numbers", "/", "/home/u/.numbers.updated.xlsx"},
        PathCase{"TrailingDot", "numbers.", "/", "numbers.updated.xlsx"},
        PathCase{"UpperCaseSuffix", "списки/номера.XLSX", "/", "списки/номера.updated.xlsx"}),
    testing::name_of_case<PathCase>);

// The block is the first three colon-separated parts, with no check of their form. A text with
// fewer parts, or an empty one, comes back unchanged.
TEST(ExcelProcessor, CadastralBlock) {
  EXPECT_EQ(ExcelProcessor::_extract_cadastral_block(kN37), "21:04:0501002");
  EXPECT_EQ(ExcelProcessor::_extract_cadastral_block("1:2:3"), "1:2:3");
  EXPECT_EQ(ExcelProcessor::_extract_cadastral_block("1:2:3:4:5"), "1:2:3");
  EXPECT_EQ(ExcelProcessor::_extract_cadastral_block("1:2"), "1:2");
  EXPECT_EQ(ExcelProcessor::_extract_cadastral_block(""), "");
}

// The written workbook read by openpyxl: labels, values and their types.
TEST(ExcelUpdateOutput, IndependentReaderSeesLabelsValuesAndTypes) {
  TempDir dir;
  const auto list = std::filesystem::path(MORWICK_TEST_DATA_DIR) / "list_openpyxl.xlsx";
  ExcelProcessor processor(path_to_utf8(list));
  DiagnosticCapture capture;
  ASSERT_TRUE(processor.load_excel_file());
  ASSERT_TRUE(processor.update_excel_with_file_info(
      views_of(map_of({{kN37, "/x/a.xml"}, {kN4, "/x/a.xml"}, {kN5, "/x/b.xml"}})), dir.text("updated.xlsx")));
  const std::optional<std::string> dump = openpyxl_dump(dir.path() / "updated.xlsx");
  if (!dump) GTEST_SKIP() << kOpenpyxlMissing;
  // Types are compared because a date or truth value written as text would look the same in a
  // sheet. The number in row 2 keeps its surrounding blanks and still matches, and the repeated 37
  // in row 5 gets the same texts as row 1.
  EXPECT_EQ(
      *dump,
      "1\n"
      "str:Номер п/п | str:Кадастровый номер | str:Адрес | str:Дата | str:Площадь | str:Проверено | "
      "str:Найденные файлы | str:Смежные кадастровые номера | str:Кадастровый блок\n"
      "int:1 | str:21:04:0501002:37 | str:Чебоксары, ул. Ленина, 1 | datetime:2023-05-17 00:00:00 | float:612.5 | "
      "bool:True | str:a.xml | str:21:04:0501002:4 | str:21:04:0501002\n"
      "int:2 | str: 21:04:0501002:4  | str:Чебоксары, ул. Ленина, 3 | datetime:2024-01-09 00:00:00 | int:1200 | "
      "bool:False | str:a.xml | str:21:04:0501002:37 | str:21:04:0501002\n"
      "int:3 | str:21:04:0501002:5 | - | - | - | - | str:b.xml | - | str:21:04:0501002\n"
      "int:4 | - | str:нет номера | - | int:15 | - | - | - | -\n"
      "int:5 | str:21:04:0501002:37 | str:повтор | - | - | bool:True | str:a.xml | str:21:04:0501002:4 | "
      "str:21:04:0501002\n"
      "int:6 | str:не номер | str:текст | - | - | - | - | - | -\n");
}

// One sheet saved by LibreOffice Calc as .xls and as .xlsx (a title row, a blank header cell,
// formulas of every kind of result, the number column built by formulas) gives the same
// updated workbook, cell by cell as openpyxl reads it.
TEST(ExcelUpdateOutput, AnXlsAndAnXlsxOfOneSheetGiveTheSameWorkbook) {
  TempDir dir;
  // 5 is in the list but not in the map, so its added cells stay blank. 7 is in the map, but the
  // sheet has it only in a cell that holds two numbers, and such a cell matches neither.
  const auto map = map_of({{kN37, "/x/a.xml"}, {kN4, "/x/a.xml"}, {"21:04:0501000:7", "/x/b.xml"}});
  std::vector<std::string> dumps;
  for (const char* suffix : {"xls", "xlsx"}) {
    const std::string list = std::string(MORWICK_TESTS_DIR) + "/xls_reader/data/formulas_libreoffice." + suffix;
    ExcelProcessor processor(list);
    DiagnosticCapture capture;
    ASSERT_TRUE(processor.load_excel_file()) << suffix;
    EXPECT_EQ(processor.get_cadastral_numbers(), (NumberSet{kN37, kN4, kN5})) << suffix;
    // Each format gets its own output name, so the second pass does not overwrite the first.
    const std::string updated = dir.text(std::string("updated_") + suffix + ".xlsx");
    ASSERT_TRUE(processor.update_excel_with_file_info(views_of(map), updated)) << suffix;
    const std::optional<std::string> dump = openpyxl_dump(path_from_utf8(updated));
    if (!dump) GTEST_SKIP() << kOpenpyxlMissing;
    dumps.push_back(*dump);
  }
  // Equal dumps alone would also pass if both formats went wrong in the same way, so the content
  // itself is compared next.
  EXPECT_EQ(dumps[0], dumps[1]);
  EXPECT_EQ(dumps[1],
            "1\n"
            "str:Ведомость участков на 2024 год | - | - | - | - | - | - | - | - | - | - | - | - | -\n"
            "str:Квартал | str:Участок | str:Кадастровый номер | str:Площадь, м2 | str:Площадь, га | str:Адрес | "
            "str:Дата | str:Дата+30 | str:Проверено | - | str:Ошибка | str:Найденные файлы | "
            "str:Смежные кадастровые номера | str:Кадастровый блок\n"
            "str:21:04:0501002 | int:37 | str:21:04:0501002:37 | int:12500 | float:1.25 | "
            "str:Чебоксары, ул. Ленина, 37 | datetime:2024-01-09 00:00:00 | datetime:2024-02-08 00:00:00 | bool:True | "
            "bool:True | - | str:a.xml | str:21:04:0501002:4 | str:21:04:0501002\n"
            "str:21:04:0501002 | int:4 | str:21:04:0501002:4 | int:800 | float:0.08 | str:Чебоксары, ул. Ленина, 4 | "
            "datetime:2024-02-10 00:00:00 | datetime:2024-03-11 00:00:00 | bool:False | bool:False | int:1 | "
            "str:a.xml | str:21:04:0501002:37 | str:21:04:0501002\n"
            "str:21:04:0501002 | int:5 | str:21:04:0501002:5 | int:1500 | float:0.15 | str:Чебоксары, ул. Ленина, 5 | "
            "datetime:2024-03-11 00:00:00 | datetime:2024-04-10 00:00:00 | bool:True | bool:True | - | - | - | -\n"
            "- | - | str:КН 21:04:0501000:5 (участок) | int:10 | - | - | - | - | - | - | - | - | - | -\n"
            "- | - | str:21:04:0501002:37;21:04:0501000:7 | int:11 | - | - | - | - | - | - | - | - | - | -\n");
}

}  // namespace
}  // namespace morwick::testing
