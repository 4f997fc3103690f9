// The cells of a .xls workbook's first worksheet that FreeXL leaves out: the cached result of
// each formula (a number, a text, a truth value; an error is no value) and the truth values.
// Read from the workbook stream's FORMULA, STRING and BOOLERR records (BIFF8).
#pragma once

#include <cstdint>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "spreadsheet/cell_value.hpp"

namespace morwick::spreadsheet {

// A cell's value by (row, column), both from 0; a text value's bytes are held in texts.
struct FormulaCells {
  std::map<std::pair<std::uint32_t, std::uint16_t>, CellValue> values;
  std::map<std::pair<std::uint32_t, std::uint16_t>, std::string> texts;
  // Formulas whose result the records do not give (a text result without its STRING record, a
  // zero that may stand for a text): their cells are to be told, not left silently empty.
  std::vector<std::pair<std::uint32_t, std::uint16_t>> unreadable;

  // The cell's value, or nothing when it is none of these cells.
  const CellValue* find(std::uint32_t row, std::uint16_t column) const;
};

// Reads them from the bytes of a .xls file. A file these records cannot be read from (not
// BIFF8, damaged) gives what could be read before the damage; never throws for the file's sake.
FormulaCells read_formula_cells(std::string_view file_bytes);

// The same from the workbook stream itself (the compound file's "Workbook").
FormulaCells read_formula_records(std::string_view workbook_stream);

}  // namespace morwick::spreadsheet
