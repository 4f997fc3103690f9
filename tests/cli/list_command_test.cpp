// morwick-cli list, run as a program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/utf8_path.hpp"
#include "spreadsheet/table_builder.hpp"
#include "spreadsheet/xlsx_writer.hpp"
#include "support/run_program.hpp"
#include "support/temp_dir.hpp"

namespace morwick::testing {
namespace {

const std::filesystem::path kCli = MORWICK_CLI_PATH;
// The workbooks of the spreadsheet tests.
const std::string kData = std::string(MORWICK_TESTS_DIR) + "/spreadsheet/data";

// Code point order compares character by character, so 37 comes before 4 because "3" is less than
// "4"; a numeric order would put it last. The count goes to standard error, which leaves standard
// output to the column and its numbers.
TEST(ListCommand, PrintsChosenColumnAndNumbersInCodePointOrder) {
  const ProgramResult result = run_program(kCli, {"list", kData + "/list_libreoffice.xlsx"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.standard_output, "Колонка: Кадастровый номер\n21:04:0501002:37\n21:04:0501002:4\n21:04:0501002:5\n");
  EXPECT_EQ(result.standard_error, "Загружено 3 кадастровых номера из Excel\n");
}

// A list written as rows of texts, the first row being the worksheet's first.
void write_rows(const std::filesystem::path& path, const std::vector<std::vector<std::string>>& rows) {
  // Both indexes count from 0 and cells are added row by row. Every value is written as a text,
  // even "12", and an empty string is added like any other cell.
  spreadsheet::TableBuilder builder;
  for (std::size_t row = 0; row < rows.size(); ++row) {
    for (std::size_t column = 0; column < rows[row].size(); ++column) {
      builder.add_cell(static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(column),
                       spreadsheet::CellValue::of_text(rows[row][column]));
    }
  }
  spreadsheet::write_xlsx_file(builder.finish(), path);
}

// rows is the worksheet from its first row down; output is compared with the whole of standard
// output, not with a part of it.
struct ListCase {
  const char* name;
  std::vector<std::vector<std::string>> rows;
  std::string output;
  int exit_code;
};

class ListCommandCases : public ::testing::TestWithParam<ListCase> {};

// The column is named as a run names it, and a column without numbers ends as a run's does.
TEST_P(ListCommandCases, NamesTheColumnAndEndsAsARunWould) {
  TempDir scratch;
  // The Cyrillic file name also takes a non-ASCII path through the program's arguments.
  const std::filesystem::path list = scratch.path() / "список.xlsx";
  write_rows(list, GetParam().rows);
  const ProgramResult result = run_program(kCli, {"list", path_to_utf8(list)});
  EXPECT_EQ(result.standard_output, GetParam().output);
  EXPECT_EQ(result.exit_code, GetParam().exit_code) << result.standard_error;
}

// In the first case the title stands alone above the header, so the column must be found from the
// second row, and in the second column. In the other the header is recognized but no value below
// it is a number: the column line is still printed, and the exit code is 4 instead of 0.
INSTANTIATE_TEST_SUITE_P(ListCommand, ListCommandCases,
                         ::testing::Values(ListCase{"TitleRowAboveTheHeader",
                                                    {{"Участки 2024 года", ""},
                                                     {"Площадь", "Кадастровый номер"},
                                                     {"12", "21:04:0501002:37"},
                                                     {"7", "21:04:0501002:4"}},
                                                    "Колонка: Кадастровый номер\n21:04:0501002:37\n21:04:0501002:4\n",
                                                    0},
                                           ListCase{"ColumnWithoutNumbers",
                                                    {{"Кадастровый номер"}, {"нет"}, {"ещё нет"}},
                                                    "Колонка: Кадастровый номер\n",
                                                    4}),
                         [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

TEST(ListCommand, FailureLineGoesToStandardErrorWithExitCodeOne) {
  TempDir scratch;
  const std::string missing = scratch.text("absent.xlsx");
  // A missing list has a message of its own that names the path; the encrypted one below gets the
  // general loading error with the reason after it.
  ProgramResult result = run_program(kCli, {"list", missing});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.standard_output, "");
  EXPECT_EQ(result.standard_error, "Excel файл " + missing + " не найден\n");

  result = run_program(kCli, {"list", kData + "/encrypted.xlsx"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.standard_error, "Ошибка при загрузке Excel файла: книга зашифрована (защищена паролем)\n");
}

TEST(ListCommand, HelpAndWrongArguments) {
  const ProgramResult help = run_program(kCli, {"list", "--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.standard_output.find("morwick-cli list SPREADSHEET"), std::string::npos);
  // Wrong arguments end with 2, apart from the 1 of a list that cannot be loaded. One path is
  // required and a second is refused, so both counts around the right one are tried.
  EXPECT_EQ(run_program(kCli, {"list"}).exit_code, 2);
  EXPECT_EQ(run_program(kCli, {"list", "a.xlsx", "b.xlsx"}).exit_code, 2);
}

}  // namespace
}  // namespace morwick::testing
