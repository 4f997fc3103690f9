// The documents register's workbook: each field of a row as openpyxl and our reader see it,
// the header's layout, the split into sheets, the column widths, and targets that cannot be
// written.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "openpyxl_check.hpp"
#include "spreadsheet/cell_text.hpp"
#include "spreadsheet/register_writer.hpp"
#include "spreadsheet/spreadsheet_error.hpp"
#include "spreadsheet/xlsx_reader.hpp"
#include "support/case_name.hpp"
#include "support/scratch_mount.hpp"
#include "support/temp_dir.hpp"
#include "support/unprivileged.hpp"
#include "xlsx_package.hpp"

namespace morwick::testing {
namespace {

namespace fs = std::filesystem;
using spreadsheet::CivilDate;
using spreadsheet::RegisterRow;

constexpr std::string_view kNumber = "21:04:0501002:37";

void write_register(const std::vector<RegisterRow>& rows, const fs::path& target,
                    std::size_t rows_per_sheet = spreadsheet::kMaxRegisterRowsPerSheet) {
  spreadsheet::write_documents_register(
      rows.size(), [&](std::size_t index) { return rows[index]; }, target, rows_per_sheet);
}

// The header as openpyxl_dump_sheets shows it, and as describe_table shows our reader's labels.
const std::string kHeaderDump =
    "*str:Кадастровый номер* | *str:Документ* | *str:Вид документа* | *str:Дата документа* | "
    "*str:Номер документа* | *str:Новейший* | *str:Копия* | *str:Подпись* | *str:Подписал* | *str:Дата подписи*\n";
const std::string kLabels =
    "\"Кадастровый номер\" | \"Документ\" | \"Вид документа\" | \"Дата документа\" | \"Номер документа\" | "
    "\"Новейший\" | \"Копия\" | \"Подпись\" | \"Подписал\" | \"Дата подписи\"\n";

// Every file and folder under root with the content of each file, to show that a failed
// write changed nothing.
std::map<std::string, std::string> tree_of(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).generic_string();
    tree[name] = entry.is_regular_file() ? read_file(entry.path()) : "folder";
  }
  return tree;
}

struct RowCase {
  const char* name;
  RegisterRow row;
  const char* openpyxl;  // the row as openpyxl_dump_sheets shows it
  const char* ours;      // the row as describe_table shows what our reader reads
  friend void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }
};

class RegisterRows : public ::testing::TestWithParam<RowCase> {};

TEST_P(RegisterRows, ReadBackByBothReaders) {
  const RowCase& c = GetParam();
  TempDir dir;
  const fs::path target = dir.path() / "register.xlsx";
  write_register({c.row}, target);

  EXPECT_EQ(describe_table(spreadsheet::read_xlsx_file(target)), kLabels + c.ours + "\n");
  const std::optional<std::string> dump = openpyxl_dump_sheets(target);
  if (!dump) GTEST_SKIP() << kOpenpyxlMissing;
  EXPECT_EQ(*dump, "[Реестр] freeze A2 | filter A1:J2\n" + kHeaderDump + c.openpyxl + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    RegisterWriter, RegisterRows,
    ::testing::Values(
        RowCase{"all_fields",
                {.number = kNumber,
                 .document = "sub\\a.xml",
                 .kind = "Выписка из ЕГРН об объекте недвижимости",
                 .date = CivilDate{2023, 5, 17},
                 .document_number = "КУВИ-001/2023-112233",
                 .newest = true,
                 .copy_name = "21_04_0501002_37 (2).xml",
                 .signature = "действительна",
                 .signer = "Филиал ФГБУ «ФКП Росреестра»",
                 .signed_on = CivilDate{2023, 5, 18}},
                "str:21:04:0501002:37 | str:sub\\a.xml | str:Выписка из ЕГРН об объекте недвижимости | "
                "datetime:2023-05-17 00:00:00 @yyyy-mm-dd | str:КУВИ-001/2023-112233 | str:да | "
                "str:21_04_0501002_37 (2).xml | str:действительна | str:Филиал ФГБУ «ФКП Росреестра» | "
                "datetime:2023-05-18 00:00:00 @yyyy-mm-dd",
                "\"21:04:0501002:37\" | \"sub\\a.xml\" | \"Выписка из ЕГРН об объекте недвижимости\" | d:2023-05-17 | "
                "\"КУВИ-001/2023-112233\" | \"да\" | \"21_04_0501002_37 (2).xml\" | \"действительна\" | "
                "\"Филиал ФГБУ «ФКП Росреестра»\" | d:2023-05-18"},
        // Unknown kind, no date, number or copy, an older document without a signature.
        RowCase{
            "only_number_and_document",
            {.number = kNumber, .document = "in.zip/inner.zip/a.xml"},
            "str:21:04:0501002:37 | str:in.zip/inner.zip/a.xml | str:не определён | - | - | - | - | str:нет | - | -",
            "\"21:04:0501002:37\" | \"in.zip/inner.zip/a.xml\" | \"не определён\" | - | - | - | - | \"нет\" | - | -"},
        // Before the 1900 system's phantom 1900-02-29, serials are a day short of day counts.
        RowCase{"first_day_of_date_cells",
                {.number = kNumber, .document = "a.xml", .date = CivilDate{1900, 1, 1}},
                "str:21:04:0501002:37 | str:a.xml | str:не определён | datetime:1900-01-01 00:00:00 @yyyy-mm-dd | - | "
                "- | - | str:нет | - | -",
                "\"21:04:0501002:37\" | \"a.xml\" | \"не определён\" | d:1900-01-01 | - | - | - | \"нет\" | - | -"},
        RowCase{"last_day_of_date_cells",
                {.number = kNumber, .document = "a.xml", .date = CivilDate{9999, 12, 31}},
                "str:21:04:0501002:37 | str:a.xml | str:не определён | datetime:9999-12-31 00:00:00 @yyyy-mm-dd | - | "
                "- | - | str:нет | - | -",
                "\"21:04:0501002:37\" | \"a.xml\" | \"не определён\" | d:9999-12-31 | - | - | - | \"нет\" | - | -"},
        RowCase{"leap_day",
                {.number = kNumber, .document = "a.xml", .date = CivilDate{2024, 2, 29}},
                "str:21:04:0501002:37 | str:a.xml | str:не определён | datetime:2024-02-29 00:00:00 @yyyy-mm-dd | - | "
                "- | - | str:нет | - | -",
                "\"21:04:0501002:37\" | \"a.xml\" | \"не определён\" | d:2024-02-29 | - | - | - | \"нет\" | - | -"},
        // Dates no date cell shows are kept as texts.
        RowCase{"date_before_1900_as_text",
                {.number = kNumber, .document = "a.xml", .date = CivilDate{1899, 12, 31}},
                "str:21:04:0501002:37 | str:a.xml | str:не определён | str:1899-12-31 | - | - | - | str:нет | - | -",
                "\"21:04:0501002:37\" | \"a.xml\" | \"не определён\" | \"1899-12-31\" | - | - | - | \"нет\" | - | -"},
        RowCase{"impossible_date_as_text",
                {.number = kNumber, .document = "a.xml", .date = CivilDate{2023, 2, 30}},
                "str:21:04:0501002:37 | str:a.xml | str:не определён | str:2023-02-30 | - | - | - | str:нет | - | -",
                "\"21:04:0501002:37\" | \"a.xml\" | \"не определён\" | \"2023-02-30\" | - | - | - | \"нет\" | - | -"},
        // openpyxl shows the underscore's escape in an inline string as stored.
        RowCase{"markup_and_escape_look_alike",
                {.number = kNumber, .document = "a & b <c> \"d\".xml", .document_number = "_x0041_"},
                "str:21:04:0501002:37 | str:a & b <c> \"d\".xml | str:не определён | - | str:_x005F_x0041_ | - | - | "
                "str:нет | - | -",
                "\"21:04:0501002:37\" | \"a & b <c> \"d\".xml\" | \"не определён\" | - | \"_x0041_\" | - | - | "
                "\"нет\" | - | -"}),
    name_of_case<RowCase>);

// Texts reach the cells whole and no further: a view that stops inside a longer text, a
// text longer than a cell (cut between characters), bytes that are no UTF-8, Cyrillic.
TEST(RegisterWriter, TextsEndWhereTheirViewsEnd) {
  TempDir dir;
  const std::string numbers = "21:04:0501002:37, 21:04:0501002:38";
  const std::string escape_then_more = "_x0041_ and more";
  std::string cyrillic;
  for (int i = 0; i < 40000; ++i) cyrillic += "ж";
  const RegisterRow row{.number = std::string_view(numbers).substr(0, 16),
                        .document = cyrillic,
                        .kind = "bad \xFF byte",
                        .document_number = std::string_view(escape_then_more).substr(0, 7),
                        .copy_name = std::string_view(cyrillic).substr(0, 8)};
  const fs::path target = dir.path() / "register.xlsx";
  write_register({row}, target);

  const spreadsheet::Table back = spreadsheet::read_xlsx_file(target);
  ASSERT_EQ(back.row_count(), 1u);
  EXPECT_EQ(back.cell(0, 0).text, "21:04:0501002:37");
  EXPECT_EQ(back.cell(0, 1).text, cyrillic.substr(0, 2 * spreadsheet::kMaxCellUnits));
  EXPECT_EQ(back.cell(0, 2).text, "bad \uFFFD byte");
  EXPECT_EQ(back.cell(0, 4).text, "_x0041_");
  EXPECT_EQ(back.cell(0, 6).text, "жжжж");
}

struct SplitCase {
  const char* name;
  std::size_t rows;
  std::size_t rows_per_sheet;
  std::vector<std::size_t> sheet_rows;  // rows on each sheet
  friend void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }
};

class RegisterSheets : public ::testing::TestWithParam<SplitCase> {};

// Rows fill a sheet, then the next, each with its own header, filter and frozen header; a
// full sheet is not followed by an empty one, and an empty register still has its header.
TEST_P(RegisterSheets, SplitWhereFull) {
  const SplitCase& c = GetParam();
  TempDir dir;
  std::vector<std::string> numbers;
  std::vector<std::string> documents;
  for (std::size_t i = 0; i < c.rows; ++i) {
    numbers.push_back("21:04:0501002:" + std::to_string(i + 1));
    documents.push_back("папка/" + std::to_string(i + 1) + ".xml");
  }
  std::vector<std::size_t> calls;
  const fs::path target = dir.path() / "register.xlsx";
  spreadsheet::write_documents_register(
      c.rows,
      [&](std::size_t index) {
        calls.push_back(index);
        return RegisterRow{.number = numbers[index], .document = documents[index]};
      },
      target, c.rows_per_sheet);

  // Two passes, each in order: rows may come from a source read front to back.
  std::vector<std::size_t> expected_calls;
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t i = 0; i < c.rows; ++i) expected_calls.push_back(i);
  }
  EXPECT_EQ(calls, expected_calls);

  const std::optional<std::string> dump = openpyxl_dump_sheets(target);
  if (!dump) GTEST_SKIP() << kOpenpyxlMissing;
  std::string expected;
  std::size_t row = 0;
  for (std::size_t sheet = 0; sheet < c.sheet_rows.size(); ++sheet) {
    expected += sheet == 0 ? "[Реестр]" : "[Реестр (" + std::to_string(sheet + 1) + ")]";
    expected += " freeze A2 | filter A1:J" + std::to_string(c.sheet_rows[sheet] + 1) + "\n" + kHeaderDump;
    for (std::size_t i = 0; i < c.sheet_rows[sheet]; ++i, ++row) {
      expected += "str:" + numbers[row] + " | str:" + documents[row] +
                  " | str:не определён | - | - | - | - | str:нет | - | -\n";
    }
  }
  EXPECT_EQ(*dump, expected);
}

INSTANTIATE_TEST_SUITE_P(RegisterWriter, RegisterSheets,
                         ::testing::Values(SplitCase{"empty", 0, 3, {0}}, SplitCase{"one_short_of_full", 2, 3, {2}},
                                           SplitCase{"exactly_full", 3, 3, {3}}, SplitCase{"one_over", 4, 3, {3, 1}},
                                           SplitCase{"seven_by_three", 7, 3, {3, 3, 1}},
                                           SplitCase{"one_per_sheet", 3, 1, {1, 1, 1}}),
                         name_of_case<SplitCase>);

// The widths openpyxl reads for each sheet, by column from A.
std::vector<std::vector<double>> column_widths(const std::string& lines) {
  std::vector<std::vector<double>> sheets;
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line.substr(line.find(':') + 1));
    std::vector<double>& widths = sheets.emplace_back();
    for (double width = 0; words >> width;) widths.push_back(width);
  }
  return sheets;
}

// A column is as wide as its longest text in characters, not bytes, header included; a very
// long text stops at a limit; each sheet is sized to its own rows.
TEST(RegisterWriter, ColumnsFitTheirTexts) {
  TempDir dir;
  std::string cyrillic_document;  // 40 characters, 80 bytes
  for (int i = 0; i < 36; ++i) cyrillic_document += "д";
  cyrillic_document += ".xml";
  const std::string long_copy_name(500, 'c');
  const fs::path target = dir.path() / "register.xlsx";
  write_register({{.number = kNumber, .document = cyrillic_document, .copy_name = long_copy_name},
                  {.number = kNumber, .document = "a.xml"}},
                 target, 1);

  const std::optional<std::string> lines = openpyxl_column_widths(target);
  if (!lines) GTEST_SKIP() << kOpenpyxlMissing;
  const std::vector<std::vector<double>> sheets = column_widths(*lines);
  ASSERT_EQ(sheets.size(), 2u) << *lines;
  ASSERT_EQ(sheets[0].size(), 10u) << *lines;
  ASSERT_EQ(sheets[1].size(), 10u) << *lines;
  const std::vector<double>& first = sheets[0];
  const std::vector<double>& second = sheets[1];
  // The headers' lengths in characters: «Кадастровый номер», «Дата документа» (also wider than yyyy-mm-dd).
  EXPECT_GE(first[0], 17);
  EXPECT_GE(first[3], 14);
  EXPECT_GE(first[1], 40);
  EXPECT_LT(first[1], 50);
  EXPECT_GE(first[6], 80);
  EXPECT_LT(first[6], 100);
  // «Документ» and «Копия» are what the second sheet's texts must fit.
  EXPECT_LT(second[1], 20);
  EXPECT_LT(second[6], 20);
  EXPECT_EQ(second[0], first[0]);
}

struct TargetCase {
  const char* name;
  // Makes what stands at the target before the write, and returns the target.
  std::function<fs::path(const TempDir&)> prepare;
  friend void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }
};

class UnwritableRegister : public ::testing::TestWithParam<TargetCase> {};

// The failure leaves the folder as it was: no temporary file, no new folder, an earlier file
// unchanged.
TEST_P(UnwritableRegister, FailsAndChangesNothing) {
  TempDir dir;
  const fs::path target = GetParam().prepare(dir);
  const auto before = tree_of(dir.path());
  EXPECT_THROW(write_register({{.number = kNumber, .document = "a.xml"}}, target), fs::filesystem_error);
  EXPECT_EQ(tree_of(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    RegisterWriter, UnwritableRegister,
    ::testing::Values(TargetCase{"missing_folder", [](const TempDir& dir) { return dir.path() / "absent" / "r.xlsx"; }},
                      TargetCase{"read_only_target",
                                 [](const TempDir& dir) {
                                   const fs::path target = dir.write("r.xlsx", "earlier");
                                   fs::permissions(target, fs::perms::owner_read);
                                   return target;
                                 }},
                      // Written whole, then refused at the rename.
                      TargetCase{"target_is_a_folder",
                                 [](const TempDir& dir) {
                                   dir.write("r.xlsx/kept.txt", "kept");
                                   return dir.path() / "r.xlsx";
                                 }}),
    name_of_case<TargetCase>);

TEST(RegisterWriter, ReadOnlyFolderFailsAndLeavesNothing) {
  TempDir dir;
  const fs::path folder = dir.make_dir("results");
  hand_over_to_unprivileged_user(dir.path());
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  // Root writes into any folder, so the writing happens in a child without that privilege.
  const std::optional<std::string> outcome = run_unprivileged([&] {
    try {
      write_register({{.number = kNumber, .document = "a.xml"}}, folder / "r.xlsx");
      return std::string("written");
    } catch (const spreadsheet::SpreadsheetError& error) {
      return std::string(error.what());
    }
  });
  if (!outcome) GTEST_SKIP() << "cannot drop privileges here";
  EXPECT_TRUE(outcome->starts_with("реестр не записан: ")) << *outcome;
  EXPECT_TRUE(fs::is_empty(folder));
}

// Rows of hexadecimal noise, which compresses poorly, for a workbook of a known rough size.
std::vector<std::string> noise_texts(std::size_t count, std::size_t length) {
  std::vector<std::string> texts;
  std::uint32_t state = 12345;
  for (std::size_t i = 0; i < count; ++i) {
    std::string& text = texts.emplace_back();
    for (std::size_t j = 0; j < length; ++j) {
      state = state * 1664525u + 1013904223u;
      text += "0123456789abcdef"[state >> 28];
    }
  }
  return texts;
}

TEST(RegisterWriter, FullDiskFailsAndKeepsTheEarlierFile) {
  TempDir dir;
  std::string why_not;
  const std::unique_ptr<ScratchMount> disk =
      ScratchMount::try_mount(ScratchMount::Kind::tmpfs, 256, dir.path(), why_not);
  if (!disk) GTEST_SKIP() << why_not;
  const fs::path target = disk->path() / "r.xlsx";
  std::ofstream(target) << "earlier";
  // About 1 MB of noise in the rows: the workbook cannot fit.
  const std::vector<std::string> documents = noise_texts(5000, 200);
  std::vector<RegisterRow> rows;
  for (const std::string& document : documents) rows.push_back({.number = kNumber, .document = document});
  EXPECT_THROW(write_register(rows, target), spreadsheet::SpreadsheetError);
  EXPECT_EQ(tree_of(disk->path()), (std::map<std::string, std::string>{{"r.xlsx", "earlier"}}));
}

// A row source that fails in the middle of the writing: its failure reaches the caller and
// the half-written workbook is gone.
TEST(RegisterWriter, FailingRowSourceLeavesNothing) {
  TempDir dir;
  std::size_t calls = 0;
  const auto row_at = [&](std::size_t) {
    if (++calls == 15) throw std::runtime_error("source lost");
    return RegisterRow{.number = kNumber, .document = "a.xml"};
  };
  EXPECT_THROW(spreadsheet::write_documents_register(10, row_at, dir.path() / "r.xlsx", 3), std::runtime_error);
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(RegisterWriter, RefusesSheetsOfNoRowsOrMoreThanASheetHolds) {
  TempDir dir;
  EXPECT_THROW(write_register({}, dir.path() / "r.xlsx", 0), std::invalid_argument);
  EXPECT_THROW(write_register({}, dir.path() / "r.xlsx", spreadsheet::kMaxRegisterRowsPerSheet + 1),
               std::invalid_argument);
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
}  // namespace morwick::testing
