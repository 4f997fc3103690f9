// morwick-cli list, run as a program.
#include <gtest/gtest.h>

#include "support/run_program.hpp"
#include "support/temp_dir.hpp"

namespace morwick::testing {
namespace {

const std::filesystem::path kCli = MORWICK_CLI_PATH;
// The workbooks of the spreadsheet tests.
const std::string kData = std::string(MORWICK_TESTS_DIR) + "/spreadsheet/data";

// The order is that of text, not of numbers: "…:37" comes before "…:4" because '3' is less than
// '4'. The count goes to standard error, so standard output holds only the column and the numbers.
TEST(ListCommand, PrintsChosenColumnAndNumbersInCodePointOrder) {
  const ProgramResult result = run_program(kCli, {"list", kData + "/list_libreoffice.xlsx"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.standard_output, "Колонка: Кадастровый номер\n21:04:0501002:37\n21:04:0501002:4\n21:04:0501002:5\n");
  EXPECT_EQ(result.standard_error, "Загружено 3 кадастровых номеров из Excel\n");
}

TEST(ListCommand, FailureLineGoesToStandardErrorWithExitCodeOne) {
  TempDir scratch;
  // Kept as text because the message must repeat the path just as it was given.
  const std::string missing = scratch.text("absent.xlsx");
  ProgramResult result = run_program(kCli, {"list", missing});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.standard_output, "");
  EXPECT_EQ(result.standard_error, "Excel файл " + missing + " не найден\n");

  // A workbook that cannot be read shares exit code 1 with a missing one; only the message tells
  // them apart.
  result = run_program(kCli, {"list", kData + "/encrypted.xlsx"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.standard_error, "Ошибка при загрузке Excel файла: книга зашифрована (защищена паролем)\n");
}

// Wrong usage has a code of its own, 2, both for too few and for too many arguments.
TEST(ListCommand, HelpAndWrongArguments) {
  const ProgramResult help = run_program(kCli, {"list", "--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.standard_output.find("morwick-cli list SPREADSHEET"), std::string::npos);
  EXPECT_EQ(run_program(kCli, {"list"}).exit_code, 2);
  EXPECT_EQ(run_program(kCli, {"list", "a.xlsx", "b.xlsx"}).exit_code, 2);
}

}  // namespace
}  // namespace morwick::testing
