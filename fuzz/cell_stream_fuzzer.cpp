// Fuzzes Morwick's reading of the cell stream that the .xls helper writes: a helper led
// astray by a damaged workbook may write any bytes, and they must end in a table or a
// SpreadsheetError. Nothing is suppressed here: this is all our own code.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "spreadsheet/cell_stream.hpp"
#include "spreadsheet/spreadsheet_error.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const morwick::spreadsheet::Table table =
        morwick::spreadsheet::read_cell_stream(std::string_view(reinterpret_cast<const char*>(data), size));
    volatile std::size_t text_size = table.text_size();
    (void)text_size;
  } catch (const morwick::spreadsheet::SpreadsheetError&) {
  }
  return 0;
}
