// The cells of a worksheet as the .xls reading child hands them to Morwick through its
// standard output, or the reason it refused the workbook. The parent reads it defensively:
// a child that a damaged workbook led astray may write anything.
//
// Layout, numbers little-endian:
//   "morwick-cells 1\n"
//   'c' row:u32 column:u32 kind:u8, then for a text length:u32 and its bytes, for a number,
//       a date, a date and time or a time the eight bytes of the double
//   'u' row:u32 column:u32 (a cell that holds a value the reader could not read)
//   'r' length:u32 and the reason (the workbook was refused; nothing may follow)
//   'e' the end of the cells
// Cells come in sheet order; missing cells and empty texts are left out.
#pragma once

#include <cstdint>
#include <ostream>
#include <string_view>

#include "spreadsheet/cell_value.hpp"
#include "spreadsheet/table.hpp"

namespace morwick::spreadsheet {

class CellStreamWriter {
 public:
  // Writes the header at once.
  explicit CellStreamWriter(std::ostream& out);
  // Leaves out missing cells and empty texts.
  void add_cell(std::uint32_t row, std::uint32_t column, const CellValue& value);
  // A cell whose value could not be read: the table tells it rather than leave it silently empty.
  void add_unreadable(std::uint32_t row, std::uint32_t column);
  void refuse(std::string_view reason);
  void finish();

 private:
  std::ostream& out_;
};

// The table the stream holds. Throws SpreadsheetError with the child's reason when it
// refused the workbook, and with kDamagedXlsReading when the stream is not whole or not well
// formed.
Table read_cell_stream(std::string_view stream);

// What a .xls list whose reading ended abnormally is told as.
inline constexpr std::string_view kDamagedXlsReading = "книга .xls повреждена (её чтение завершилось аварийно)";

}  // namespace morwick::spreadsheet
