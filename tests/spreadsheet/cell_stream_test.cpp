// The cell stream through which the .xls reading child hands back a worksheet: what the
// child writes reads back as the same table, and a stream that is cut, bent or padded is
// told as a damaged workbook, never trusted.
#include <gtest/gtest.h>

#include <sstream>

#include "spreadsheet/cell_stream.hpp"
#include "spreadsheet/spreadsheet_error.hpp"
#include "spreadsheet/table_builder.hpp"
#include "support/case_name.hpp"
#include "xlsx_package.hpp"

namespace morwick::testing {
namespace {

using spreadsheet::CellKind;
using spreadsheet::CellStreamWriter;
using spreadsheet::CellValue;
using spreadsheet::read_cell_stream;
using spreadsheet::SpreadsheetError;

// A value with its position, both indexes counted from zero: {1, 1} is the second row and second
// column.
struct Cell {
  std::uint32_t row;
  std::uint32_t column;
  CellValue value;
};

// Cells of every kind the child writes, missing ones and an empty text among them, below a
// blank first row and right of a blank first column.
const std::vector<Cell> kCells{
    {1, 1, CellValue::of_text("Кадастровый номер")},
    {1, 2, CellValue::missing()},
    {1, 3, CellValue::of_text("Дата")},
    {2, 1, CellValue::of_text("21:04:0501002:37")},
    {2, 2, CellValue::of_number(-0.5)},
    {2, 3, CellValue::of_date(CellKind::date, 45063)},
    {3, 1, CellValue::of_text("")},
    {3, 2, CellValue::of_number(1e300)},
    {3, 3, CellValue::of_date(CellKind::date_time, 45063.25)},
    {70000, 200, CellValue::of_date(CellKind::time, 0.75)},
};

// finish() must come last: it writes the end mark, without which the reader takes the stream as
// cut.
std::string stream_of(const std::vector<Cell>& cells) {
  std::ostringstream out;
  CellStreamWriter writer(out);
  for (const Cell& cell : cells) writer.add_cell(cell.row, cell.column, cell.value);
  writer.finish();
  return out.str();
}

// Returns the failure's message, or a fixed text when the stream is accepted, so that wrongly
// accepted damage shows up in the comparison. Exceptions of other types pass through and fail the
// test.
std::string failure_of(std::string_view stream) {
  try {
    read_cell_stream(stream);
  } catch (const SpreadsheetError& failure) {
    return failure.what();
  }
  return "read without failure";
}

// The expected table comes from feeding the same cells straight to a TableBuilder, so the stream
// must add and lose nothing on the way. Row 70000 does not fit in 16 bits, so it also proves the
// wider row field.
TEST(CellStream, ReadsBackTheTableTheCellsBuild) {
  spreadsheet::TableBuilder builder;
  for (const Cell& cell : kCells) builder.add_cell(cell.row, cell.column, cell.value);
  EXPECT_EQ(describe_table(read_cell_stream(stream_of(kCells))), describe_table(builder.finish()));
}

TEST(CellStream, CarriesTheCellsThatCouldNotBeRead) {
  std::ostringstream out;
  CellStreamWriter writer(out);
  writer.add_cell(0, 0, CellValue::of_text("Адрес"));
  writer.add_unreadable(1, 0);
  // This position lies below and right of the cells added before it, so it must be kept without a
  // value or label there to attach to.
  writer.add_unreadable(4, 2);
  writer.finish();
  const spreadsheet::Table table = read_cell_stream(out.str());
  EXPECT_EQ(table.unreadable_cells(), (std::vector<spreadsheet::Table::SheetCell>{{1, 0}, {4, 2}}));
  EXPECT_EQ(table.label_text(0), "Адрес");
}

// refuse() closes the stream by itself, with no finish() after it. The reader then throws the
// child's own words instead of returning the cell already written.
TEST(CellStream, ARefusalGivesTheChildsReasonWhateverCameBefore) {
  std::ostringstream out;
  CellStreamWriter writer(out);
  writer.add_cell(0, 0, CellValue::of_text("Кадастровый номер"));
  writer.refuse("книга .xls повреждена (нарушены её записи)");
  EXPECT_EQ(failure_of(out.str()), "книга .xls повреждена (нарушены её записи)");
}

struct DamagedCase {
  const char* name;
  std::string stream;
};

class DamagedStream : public ::testing::TestWithParam<DamagedCase> {};

// Whatever the kind of damage, the message is the same one.
TEST_P(DamagedStream, IsToldAsADamagedWorkbook) {
  EXPECT_EQ(failure_of(GetParam().stream), spreadsheet::kDamagedXlsReading);
}

// After the 16-byte header, a cell record is "c", a 4-byte row, a 4-byte column and a kind byte; a
// text adds a 4-byte length before its bytes. That makes 14 bytes ahead of the text, so
// cut_in_a_text, which keeps 16 past the header, ends after 2 of the 10 bytes of "номер".
const std::string kWhole = stream_of({{0, 0, CellValue::of_text("номер")}, {1, 0, CellValue::of_number(2)}});
const std::string kHeader = "morwick-cells 1\n";
// The length 9 is given because the literal holds zero bytes, at the first of which a plain C
// string would end. The record stops after its kind byte, leaving the 8-byte value to the case.
const std::string kDate = std::string("c\0\0\0\0\0\0\0\0", 9) + static_cast<char>(CellKind::date);

// Writes the length by hand, lowest byte first: 5000 is 0x1388, so 88 13 00 00. Only two bytes are
// filled, so lengths must stay below 65536. The reason always has its full length, so
// overlong_reason fails for its size and not for being cut.
std::string refusal(std::size_t length) {
  return kHeader + "r" + std::string{static_cast<char>(length), static_cast<char>(length >> 8), 0, 0} +
         std::string(length, 'x');
}

// The bent cell records with a full 8-byte value are closed with "e", so a missing end cannot be
// what fails them. The date's bytes, lowest first, form 0x7F00000000000000, a finite number near
// 5.5e303 and far beyond the calendar. The overlong text claims 0x7FFFFFFF bytes where 3 follow.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedStream,
    ::testing::Values(
        DamagedCase{"empty", ""}, DamagedCase{"other_header", "morwick-cells 2\ne"},
        DamagedCase{"no_end", kWhole.substr(0, kWhole.size() - 1)},
        DamagedCase{"cut_in_a_text", kWhole.substr(0, kHeader.size() + 16)},
        DamagedCase{"bytes_after_the_end", kWhole + "e"}, DamagedCase{"unknown_record", kHeader + "xe"},
        DamagedCase{"missing_kind", kHeader + std::string("c\0\0\0\0\0\0\0\0\0", 10) + std::string(8, '\0') + "e"},
        // A truth value is 1 or 0; the bits of 0.5 are neither.
        DamagedCase{"truth_value_neither_one_nor_zero", kHeader + std::string("c\0\0\0\0\0\0\0\0", 9) +
                                                            static_cast<char>(CellKind::boolean) +
                                                            std::string("\0\0\0\0\0\0\xE0\x3F", 8) + "e"},
        DamagedCase{"date_out_of_range", kHeader + kDate + std::string(7, '\0') + "\x7f" + "e"},
        DamagedCase{"text_longer_than_the_stream", kHeader + std::string("c\0\0\0\0\0\0\0\0", 9) +
                                                       static_cast<char>(CellKind::text) + "\xff\xff\xff\x7f" + "abc"},
        DamagedCase{"empty_reason", refusal(0)}, DamagedCase{"overlong_reason", refusal(5000)},
        DamagedCase{"bytes_after_a_reason", refusal(3) + "e"}),
    name_of_case<DamagedCase>);

}  // namespace
}  // namespace morwick::testing
