// Reading a list file: the .xlsx reader first, the .xls reader when it fails, on fixture
// workbooks saved by several programs (LibreOffice Calc among them) and on bad files.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "spreadsheet/spreadsheet_error.hpp"
#include "spreadsheet/workbook_reader.hpp"
#include "support/temp_dir.hpp"
#include "xlsx_package.hpp"

namespace morwick::testing {
namespace {

using spreadsheet::read_first_worksheet;
using spreadsheet::SpreadsheetError;

std::filesystem::path fixture(const char* name) { return std::filesystem::path(MORWICK_TEST_DATA_DIR) / name; }

// The fixture list; only the "Проверено" column differs between the programs that saved it.
std::string fixture_table(const char* yes, const char* no) {
  return std::string("\"Номер п/п\" | \"Кадастровый номер\" | \"Адрес\" | \"Дата\" | \"Площадь\" | \"Проверено\"\n") +
         "1 | \"21:04:0501002:37\" | \"Чебоксары, ул. Ленина, 1\" | d:2023-05-17 | 612.5 | " + yes + "\n" +
         "2 | \" 21:04:0501002:4 \" | \"Чебоксары, ул. Ленина, 3\" | d:2024-01-09 | 1200 | " + no + "\n" +
         "3 | \"21:04:0501002:5\" | - | - | - | -\n" + "4 | - | \"нет номера\" | - | 15 | -\n" +
         "5 | \"21:04:0501002:37\" | \"повтор\" | - | - | " + yes + "\n" + "6 | \"не номер\" | \"текст\" | - | - | -\n";
}

struct FixtureCase {
  const char* file;
  std::string expected;

  friend void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.file; }
};

class FixtureWorkbook : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(FixtureWorkbook, ReadsFirstWorksheetWithTypes) {
  EXPECT_EQ(describe_table(read_first_worksheet(fixture(GetParam().file))), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(SavedBy, FixtureWorkbook,
                         ::testing::Values(FixtureCase{"list_openpyxl.xlsx", fixture_table("TRUE", "FALSE")},
                                           FixtureCase{"list_libreoffice.xlsx", fixture_table("TRUE", "FALSE")},
                                           // Truth values (FreeXL gives them as numbers), and the
                                           // formulas =TRUE() that Calc stores for them (FreeXL
                                           // leaves them out), read from the records.
                                           FixtureCase{"list_xlwt.xls", fixture_table("TRUE", "FALSE")},
                                           FixtureCase{"list_libreoffice.xls", fixture_table("TRUE", "FALSE")}),
                         [](const ::testing::TestParamInfo<FixtureCase>& info) {
                           std::string name = info.param.file;
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

TEST(WorkbookReader, TriesLegacyReaderWhateverTheSuffix) {
  TempDir dir;
  std::filesystem::copy_file(fixture("list_xlwt.xls"), dir.path() / "list.xlsx");
  EXPECT_EQ(describe_table(read_first_worksheet(dir.path() / "list.xlsx")), fixture_table("TRUE", "FALSE"));
}

std::string failure_of(const std::filesystem::path& path) {
  try {
    read_first_worksheet(path, spreadsheet::ReaderLimits{1 << 20, 2 << 20});
  } catch (const SpreadsheetError& failure) {
    return failure.what();
  }
  return "read without failure";
}

// Workbooks on which FreeXL reads out of bounds: the helper that reads them refuses them, or
// ends (a sanitizer build's helper stops at the fault), and either way the list is told as a
// bad workbook while this process goes on.
class KnownLibraryFault : public ::testing::TestWithParam<const char*> {};

TEST_P(KnownLibraryFault, IsToldAsABadWorkbook) {
  const std::string failure = failure_of(std::filesystem::path(MORWICK_TESTS_DIR) / "../fuzz/known_library_faults" /
                                         (std::string(GetParam()) + ".xls"));
  EXPECT_NE(failure.find("книг"), std::string::npos) << failure;
}

INSTANTIATE_TEST_SUITE_P(FreeXl, KnownLibraryFault,
                         ::testing::Values("freexl_iconv_stack_overread", "freexl_leak_on_failed_open",
                                           "freexl_memcpy_heap_overread"));

TEST(WorkbookReader, BadFilesFailWithTheTextThatFitsThem) {
  TempDir dir;
  EXPECT_EQ(failure_of(fixture("encrypted.xlsx")), "книга зашифрована (защищена паролем)");
  EXPECT_EQ(failure_of(fixture("damaged.xls")), "в книге нет рабочего листа");
  // Neither kind: the reader of the kind the name gives says why, so that a damaged .xlsx is
  // not answered as an .xls.
  EXPECT_EQ(failure_of(dir.write("notes.xlsx", "just some text\n")),
            "пакет .xlsx не читается: не является ZIP архивом");
  EXPECT_EQ(failure_of(dir.write("empty.xls", "")), "это не книга .xls (нет заголовка составного файла OLE)");
  EXPECT_EQ(failure_of(dir.write("notes.ods", "just some text\n")), "это не книга Excel (.xlsx или .xls)");
  EXPECT_EQ(failure_of(dir.write("list.CSV", "21:04:0501002:37\n")),
            "это текстовый файл (.csv), а не книга Excel: откройте его в Excel и сохраните как .xlsx");
  // A zip package: what the .xlsx reader found is what is wrong with it.
  const auto bomb = dir.path() / "bomb.xlsx";
  write_zip(bomb, workbook_parts(worksheet_xml(std::string(3 << 20, ' '))));
  EXPECT_EQ(failure_of(bomb),
            "часть xl/worksheets/sheet1.xml распаковывается более чем в 1 МиБ (отклонена как возможная zip-бомба)");
  const auto doctype = dir.path() / "doctype.xlsx";
  write_zip(doctype, workbook_parts("<!DOCTYPE worksheet [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><worksheet/>"));
  EXPECT_NE(failure_of(doctype).find("объявляет тип документа"), std::string::npos);
}

}  // namespace
}  // namespace morwick::testing
