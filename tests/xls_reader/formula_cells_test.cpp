// The results of formulas and the truth values of a .xls worksheet, which FreeXL leaves out,
// read from the workbook's own records.
#include "formula_cells.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <fstream>
#include <string>
#include <tuple>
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
  const std::string sheet = formula(1, 2, number_result(1.25)) +
                            // A text result: the STRING record that follows holds it, here in two pieces.
                            formula(1, 3, special_result(0)) + record(0x0207, u16(9) + "\x01"s + wide(u"Чебок")) +
                            record(0x003C, "\x01"s + wide(u"сары")) + formula(1, 4, special_result(1, 1)) +
                            formula(2, 4, special_result(1, 0)) + formula(1, 6, special_result(2, 7)) +
                            formula(2, 3, special_result(3)) +
                            // One-byte characters in a STRING record.
                            formula(3, 3, special_result(0)) + record(0x0207, u16(3) + "\x00"s + "abc") +
                            record(0x0205, u16(4) + u16(1) + u16(15) + "\x01\x00"s) +
                            record(0x0205, u16(4) + u16(2) + u16(15) + "\x07\x01"s)
                            // A formula filled down: its shared formula stands between it and its STRING.
                            + formula(5, 3, special_result(0)) + record(0x04BC, std::string(10, '\0')) +
                            record(0x0207, u16(2) + "\x00"s + "ok");
  const FormulaCells cells = read_formula_records(workbook_with_sheet(sheet));
  ASSERT_NE(cells.find(1, 2), nullptr);
  EXPECT_EQ(cells.find(1, 2)->number, 1.25);
  ASSERT_NE(cells.find(1, 3), nullptr);
  EXPECT_EQ(cells.find(1, 3)->text, "Чебоксары");
  EXPECT_EQ(cells.find(3, 3)->text, "abc");
  ASSERT_NE(cells.find(5, 3), nullptr);
  EXPECT_EQ(cells.find(5, 3)->text, "ok");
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

// A zero stored for a formula that may give a text is not taken for a number (LibreOffice
// stores the text result of a formula it has not computed since loading so); a true zero is.
TEST(FormulaCells, AZeroFromAFormulaThatMayGiveATextIsNotTaken) {
  struct Case {
    const char* name;
    std::string tokens;
    bool taken;
  };
  // ptgRef: the token 0x24, a row and a column; ptgSub 0x04, ptgConcat 0x08, ptgStr 0x17.
  const std::string b9 = "\x24\x08\x00\x17\x00"s;  // its operand bytes look like ptgConcat and ptgStr
  const std::string c2 = "\x24\x01\x00\x02\x00"s;
  const std::vector<Case> cases{
      {"=X9-C2", b9 + c2 + "\x04", true},
      {"=\"a\"&\"b\"", "\x17\x01\x00a\x17\x01\x00b\x08"s, false},
      {"=CONCATENATE(X9;C2)", b9 + c2 + "\x42\x02\x50\x01", false},
      {"=LEFT(X9)", b9 + "\x41\x73\x00", false},
      {"=IF(X9;1;2) with its jumps", b9 + "\x19\x02\x08\x00\x1E\x01\x00\x19\x08\x03\x00\x1E\x02\x00"s, true},
      {"a token this reading does not know", b9 + "\x18\x01", false},
      {"a reference cut short", "\x24\x01\x00"s, false},
  };
  std::string sheet;
  for (std::uint16_t row = 0; row < cases.size(); ++row) {
    const std::string& tokens = cases[row].tokens;
    sheet += record(0x0006, u16(row) + u16(0) + u16(15) + number_result(0) + u16(0) + u32(0) +
                                u16(static_cast<std::uint16_t>(tokens.size())) + tokens);
  }
  const FormulaCells cells = read_formula_records(workbook_with_sheet(sheet));
  for (std::uint16_t row = 0; row < cases.size(); ++row) {
    EXPECT_EQ(cells.find(row, 0) != nullptr, cases[row].taken) << cases[row].name;
  }
  EXPECT_EQ(cells.unreadable.size(), 5U);
}

// Cells of a formula filled down refer to the shared formula of its first cell (ptgExp): its
// tokens decide for all of them.
TEST(FormulaCells, AZeroFromAFilledDownFormulaIsJudgedByItsSharedFormula) {
  const auto filled = [](std::uint16_t first_row, std::uint16_t column, const std::string& shared_tokens) {
    const std::string exp = u16(5) + "\x01"s + u16(first_row) + u16(column);
    const auto cell = [&](std::uint16_t row) {
      return record(0x0006, u16(row) + u16(column) + u16(15) + number_result(0) + u16(8) + u32(0) + exp);
    };
    const std::string shared =
        record(0x04BC, u16(first_row) + u16(first_row + 1) +
                           std::string{static_cast<char>(column), static_cast<char>(column)} + "\x00\x02"s +
                           u16(static_cast<std::uint16_t>(shared_tokens.size())) + shared_tokens);
    return cell(first_row) + shared + cell(first_row + 1);
  };
  const FormulaCells cells = read_formula_records(workbook_with_sheet(
      filled(1, 0, "\x24\x01\x00\x02\x00\x1E\x02\x00\x05"s) + filled(1, 1, "\x24\x01\x00\x02\xC0\x08"s) +
      // A cell of a shared formula whose SHRFMLA is nowhere.
      record(0x0006,
             u16(5) + u16(2) + u16(15) + number_result(0) + u16(8) + u32(0) + u16(5) + "\x01\x09\x00\x02\x00"s)));
  EXPECT_NE(cells.find(1, 0), nullptr);
  EXPECT_NE(cells.find(2, 0), nullptr);
  EXPECT_EQ(cells.unreadable, (std::vector<std::pair<std::uint32_t, std::uint16_t>>{{1, 1}, {2, 1}, {5, 2}}));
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
  // Cut inside the shared formula or the STRING after a formula filled down (regression: a
  // record cut short after a formula's own was taken as whole, and the reading never ended).
  const std::string filled =
      workbook_with_sheet(formula(1, 3, special_result(0)) + record(0x04BC, std::string(10, '\0')) +
                          record(0x0207, u16(2) + "\x00"s + "ok"));
  for (std::size_t cut = 0; cut < filled.size(); ++cut) {
    const FormulaCells cells = read_formula_records(filled.substr(0, cut));
    if (const CellValue* value = cells.find(1, 3)) {
      EXPECT_EQ(value->text, "ok");
    }
  }
  // A sheet offset past the stream, and a file that is no compound file.
  EXPECT_TRUE(read_formula_records(record(0x0809, u16(0x0600) + std::string(14, '\0')) +
                                   record(0x0085, u32(1000000) + "\x00\x00\x02\x00Li"s))
                  .values.empty());
  EXPECT_TRUE(read_formula_cells("not a workbook").values.empty());
  EXPECT_FALSE(CompoundFile(std::string(600, '\xD0')).stream("Workbook"));
}

// The sheet of scripts/make-spreadsheet-fixtures.py as LibreOffice Calc saved it: a title row,
// the header, three parcels (rows 2 to 4 from 0), and cells without a number below them.
std::string libreoffice_xls() {
  std::ifstream in(std::string(MORWICK_TEST_DATA_DIR) + "/formulas_libreoffice.xls", std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(FormulaCells, AWorkbookSavedByLibreOfficeGivesEachKindOfResult) {
  const FormulaCells cells = read_formula_cells(libreoffice_xls());
  const auto text_at = [&](std::uint32_t row, std::uint16_t column) {
    const CellValue* value = cells.find(row, column);
    return value != nullptr && value->kind == CellKind::text ? std::string(value->text) : "(no text)";
  };
  // The number column, =A3&":"&B3 filled down: its first cell's STRING record comes after the
  // shared formula.
  EXPECT_EQ(text_at(2, 2), "21:04:0501002:37");
  EXPECT_EQ(text_at(3, 2), "21:04:0501002:4");
  EXPECT_EQ(text_at(2, 5), "Чебоксары, ул. Ленина, 37");  // =CONCATENATE(…)
  ASSERT_NE(cells.find(3, 4), nullptr);
  EXPECT_DOUBLE_EQ(cells.find(3, 4)->number, 0.08);  // =D4/10000
  // =G3+30 shows a date, as its format says: 2024-02-08.
  ASSERT_NE(cells.find(2, 7), nullptr);
  EXPECT_EQ(cells.find(2, 7)->kind, CellKind::date);
  EXPECT_EQ(cells.find(2, 7)->number, 45330);
  for (const auto& [row, column, truth] : std::vector<std::tuple<std::uint32_t, std::uint16_t, bool>>{
           {2, 8, true}, {3, 8, false}, {2, 9, true}, {3, 9, false}}) {
    ASSERT_NE(cells.find(row, column), nullptr) << row << ", " << column;
    EXPECT_EQ(cells.find(row, column)->kind, CellKind::boolean) << row << ", " << column;
    EXPECT_EQ(cells.find(row, column)->number, truth ? 1 : 0) << row << ", " << column;
  }
  EXPECT_TRUE(cells.find(2, 10)->is_missing());  // =1/0
  EXPECT_TRUE(cells.find(5, 5)->is_missing());   // =""
  EXPECT_TRUE(cells.unreadable.empty());
}

// The same sheet saved by LibreOffice as .xls and as .xlsx gives the same table, cell by cell
// with its kinds, through the helper program as a run reads it.
TEST(FormulaCells, AnXlsAndAnXlsxOfOneSheetGiveTheSameCells) {
  const std::string data = MORWICK_TEST_DATA_DIR;
  const Table xls = read_first_worksheet(data + "/formulas_libreoffice.xls");
  const Table xlsx = read_first_worksheet(data + "/formulas_libreoffice.xlsx");
  ASSERT_EQ(xls.row_count(), xlsx.row_count());
  ASSERT_EQ(xls.label_texts(), xlsx.label_texts());
  ASSERT_EQ(xls.row_count(), 6U);
  ASSERT_EQ(xls.column_count(), 11U);
  for (std::size_t row = 0; row < xls.row_count(); ++row) {
    for (std::size_t column = 0; column < xls.column_count(); ++column) {
      const CellValue a = xls.cell(row, column);
      const CellValue b = xlsx.cell(row, column);
      EXPECT_EQ(a.kind, b.kind) << "row " << row << ", column " << column;
      EXPECT_EQ(text_form(a), text_form(b)) << "row " << row << ", column " << column;
    }
  }
  EXPECT_TRUE(xls.unreadable_cells().empty());
}

}  // namespace
}  // namespace morwick::spreadsheet
