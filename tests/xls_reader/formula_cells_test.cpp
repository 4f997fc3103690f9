// The results of formulas and the truth values of a .xls worksheet, which FreeXL leaves out,
// read from the workbook's own records.
#include "formula_cells.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "compound_file.hpp"
#include "spreadsheet/cell_value.hpp"
#include "spreadsheet/table.hpp"
#include "spreadsheet/workbook_reader.hpp"

namespace morwick::spreadsheet {
namespace {

using namespace std::string_literals;

std::string u16(std::uint16_t value) { return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)}; }
std::string u32(std::uint32_t value) { return u16(value & 0xFFFF) + u16(value >> 16); }

std::string record(std::uint16_t type, const std::string& data) {
  return u16(type) + u16(static_cast<std::uint16_t>(data.size())) + data;
}

// A FORMULA record: its cell, its 8 bytes of result, flags, the unused word, and a formula.
std::string formula(std::uint16_t row, std::uint16_t column, const std::string& result) {
  return record(0x0006, u16(row) + u16(column) + u16(15) + result + u16(0) + u32(0) + u16(3) + "\x1E\x01\x00"s);
}

std::string special_result(char kind, char value = 0) { return std::string{kind, 0, value, 0, 0, 0} + u16(0xFFFF); }

std::string number_result(double number) {
  const auto bits = std::bit_cast<std::uint64_t>(number);
  return u32(static_cast<std::uint32_t>(bits)) + u32(static_cast<std::uint32_t>(bits >> 32));
}

// A text in UTF-16 little-endian.
std::string wide(const std::u16string& text) {
  std::string bytes;
  for (const char16_t unit : text) bytes += u16(unit);
  return bytes;
}

// A workbook stream: the globals naming one sheet, then the sheet's records.
std::string workbook_with_sheet(const std::string& sheet_records) {
  const std::string bof = record(0x0809, u16(0x0600) + u16(0x0005) + std::string(12, '\0'));
  const std::string eof = record(0x000A, "");
  const std::size_t globals_size = bof.size() + (4 + 8 + 2) + eof.size();
  const std::string boundsheet =
      record(0x0085, u32(static_cast<std::uint32_t>(globals_size)) + "\x00\x00"s + "\x02\x00"s + "Li");
  std::string stream = bof + boundsheet + eof;
  EXPECT_EQ(stream.size(), globals_size);
  stream += record(0x0809, u16(0x0600) + u16(0x0010) + std::string(12, '\0')) + sheet_records + eof;
  return stream;
}

TEST(FormulaCells, GivesEachKindOfResultAndTheTruthValues) {
  const std::string sheet =
      formula(1, 2, number_result(1.25)) +
      // A text result: the STRING record that follows holds it, here in two pieces.
      formula(1, 3, special_result(0)) + record(0x0207, u16(9) + "\x01"s + wide(u"Чебок")) +
      record(0x003C, "\x01"s + wide(u"сары")) + formula(1, 4, special_result(1, 1)) +
      formula(2, 4, special_result(1, 0)) + formula(1, 6, special_result(2, 7)) + formula(2, 3, special_result(3)) +
      // One-byte characters in a STRING record.
      formula(3, 3, special_result(0)) + record(0x0207, u16(3) + "\x00"s + "abc") +
      record(0x0205, u16(4) + u16(1) + u16(15) + "\x01\x00"s) + record(0x0205, u16(4) + u16(2) + u16(15) + "\x07\x01"s);
  const FormulaCells cells = read_formula_records(workbook_with_sheet(sheet));
  ASSERT_NE(cells.find(1, 2), nullptr);
  EXPECT_EQ(cells.find(1, 2)->number, 1.25);
  ASSERT_NE(cells.find(1, 3), nullptr);
  EXPECT_EQ(cells.find(1, 3)->text, "Чебоксары");
  EXPECT_EQ(cells.find(3, 3)->text, "abc");
  EXPECT_EQ(cells.find(1, 4)->kind, CellKind::boolean);
  EXPECT_EQ(cells.find(1, 4)->number, 1);
  EXPECT_EQ(cells.find(2, 4)->number, 0);
  // An error, and an empty text, are no value: as a .xlsx list gives them.
  EXPECT_TRUE(cells.find(1, 6)->is_missing());
  EXPECT_TRUE(cells.find(2, 3)->is_missing());
  EXPECT_EQ(cells.find(4, 1)->kind, CellKind::boolean);
  EXPECT_TRUE(cells.find(4, 2)->is_missing());
  EXPECT_EQ(cells.find(0, 0), nullptr);
  EXPECT_TRUE(cells.unreadable.empty());
}

TEST(FormulaCells, ATextResultWithoutItsStringRecordIsUnreadable) {
  const FormulaCells cells =
      read_formula_records(workbook_with_sheet(formula(1, 3, special_result(0)) + formula(2, 3, special_result(9))));
  EXPECT_EQ(cells.find(1, 3), nullptr);
  EXPECT_EQ(cells.unreadable, (std::vector<std::pair<std::uint32_t, std::uint16_t>>{{1, 3}, {2, 3}}));
}

TEST(FormulaCells, AZeroFromAFormulaThatWorksWithTextsIsNotTaken) {
  // =B2-B2 gives a true zero; ="a"&"b" stored as zero is a text result left unsaid.
  const std::string minus = u16(7) + "\x24\x01\x00\x01\x00\x24\x01"s;
  const std::string concat = u16(7) + "\x17\x01\x00a\x17\x01\x00"s;
  const auto zero_formula = [&](std::uint16_t row, const std::string& expression) {
    return record(0x0006, u16(row) + u16(0) + u16(15) + number_result(0) + u16(0) + u32(0) + expression);
  };
  const FormulaCells cells =
      read_formula_records(workbook_with_sheet(zero_formula(1, minus) + zero_formula(2, concat)));
  ASSERT_NE(cells.find(1, 0), nullptr);
  EXPECT_EQ(cells.find(1, 0)->number, 0);
  EXPECT_EQ(cells.find(2, 0), nullptr);
  EXPECT_EQ(cells.unreadable, (std::vector<std::pair<std::uint32_t, std::uint16_t>>{{2, 0}}));
}

TEST(FormulaCells, DamagedRecordsGiveWhatCameBeforeThem) {
  const std::string good = formula(1, 2, number_result(2.5));
  const std::string stream = workbook_with_sheet(good + formula(2, 3, special_result(0)));
  for (std::size_t cut = 0; cut < stream.size(); ++cut) {
    const FormulaCells cells = read_formula_records(stream.substr(0, cut));
    if (const CellValue* value = cells.find(1, 2)) {
      EXPECT_EQ(value->number, 2.5);
    }
    // The text result's STRING record is missing: the cell stays unknown.
    EXPECT_EQ(cells.find(2, 3), nullptr);
  }
  // A sheet offset past the stream, and a file that is no compound file.
  EXPECT_TRUE(read_formula_records(record(0x0809, u16(0x0600) + std::string(14, '\0')) +
                                   record(0x0085, u32(1000000) + "\x00\x00\x02\x00Li"s))
                  .values.empty());
  EXPECT_TRUE(read_formula_cells("not a workbook").values.empty());
  EXPECT_FALSE(CompoundFile(std::string(600, '\xD0')).stream("Workbook"));
}

TEST(FormulaCells, AWorkbookSavedByLibreOfficeGivesItsNumbersAndTruthValues) {
  std::ifstream in(std::string(MORWICK_TEST_DATA_DIR) + "/formulas_libreoffice.xls", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Its workbook stream is smaller than 4096 bytes: it lies in the compound file's mini stream.
  ASSERT_TRUE(CompoundFile(bytes).stream("Workbook"));
  const FormulaCells cells = read_formula_cells(bytes);
  ASSERT_NE(cells.find(1, 2), nullptr);
  EXPECT_EQ(cells.find(1, 2)->number, 1.25);  // =B2/10000
  EXPECT_DOUBLE_EQ(cells.find(2, 2)->number, 0.08);
  EXPECT_EQ(cells.find(2, 4)->kind, CellKind::boolean);  // =B3>1000
  EXPECT_EQ(cells.find(2, 4)->number, 0);
  EXPECT_TRUE(cells.find(1, 6)->is_missing());  // =1/0
  // Text results it stored as the number 0 are not taken for numbers.
  EXPECT_EQ(cells.find(1, 3), nullptr);  // =CONCATENATE("Чебоксары, участок "; B2)
  EXPECT_EQ(cells.find(1, 5), nullptr);  // ="21:04:0501002:" & "5"
  // ...and are told as cells that could not be read.
  EXPECT_EQ(cells.unreadable, (std::vector<std::pair<std::uint32_t, std::uint16_t>>{{1, 3}, {1, 5}, {2, 5}}));
}

// The same sheet saved by LibreOffice as .xls and as .xlsx gives the same list, through the
// helper program as a run reads it. (LibreOffice's .xls export stores no text results of
// formulas it has not shown: columns D and F are left out of the comparison.)
TEST(FormulaCells, AnXlsAndAnXlsxOfOneSheetGiveTheSameCells) {
  const std::string data = MORWICK_TEST_DATA_DIR;
  const Table xls = read_first_worksheet(data + "/formulas_libreoffice.xls");
  const Table xlsx = read_first_worksheet(data + "/formulas_libreoffice.xlsx");
  ASSERT_EQ(xls.row_count(), xlsx.row_count());
  ASSERT_EQ(xls.label_texts(), xlsx.label_texts());
  for (std::size_t row = 0; row < xls.row_count(); ++row) {
    for (const std::size_t column : {0, 1, 2, 4, 6}) {
      const CellValue a = xls.cell(row, column);
      const CellValue b = xlsx.cell(row, column);
      EXPECT_EQ(a.kind, b.kind) << "row " << row << ", column " << column;
      EXPECT_EQ(text_form(a), text_form(b)) << "row " << row << ", column " << column;
    }
  }
}

}  // namespace
}  // namespace morwick::spreadsheet
