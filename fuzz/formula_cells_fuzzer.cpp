// Fuzzes the helper's own reading of .xls records (formulas' results, truth values) and the
// compound file around them: any bytes, as a whole file and as a workbook stream, must end in
// some cells or none, never a fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formula_cells.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const morwick::spreadsheet::FormulaCells from_file = morwick::spreadsheet::read_formula_cells(bytes);
  const morwick::spreadsheet::FormulaCells from_stream = morwick::spreadsheet::read_formula_records(bytes);
  // Every text value is held by the cells themselves.
  for (const auto* cells : {&from_file, &from_stream}) {
    for (const auto& [place, value] : cells->values) {
      if (value.kind == morwick::spreadsheet::CellKind::text && cells->texts.count(place) == 0) __builtin_trap();
    }
  }
  return 0;
}
