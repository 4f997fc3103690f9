// Fuzzes the .xlsx reader from memory: any bytes must end in a table or a SpreadsheetError,
// never in a crash, a leak or an unbounded allocation.
#include <cstddef>
#include <cstdint>

#include "spreadsheet/spreadsheet_error.hpp"
#include "spreadsheet/xlsx_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Small caps keep each input fast; the caps themselves are part of what is fuzzed.
  const morwick::spreadsheet::ReaderLimits limits{8u << 20, 16u << 20};
  try {
    const morwick::spreadsheet::Table table = morwick::spreadsheet::read_xlsx_memory(data, size, limits);
    // Visit every value, so that a table that reads but does not hold together shows.
    volatile std::size_t text_size = table.text_size();
    (void)text_size;
  } catch (const morwick::spreadsheet::SpreadsheetError&) {
  }
  return 0;
}
