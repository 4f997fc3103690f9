// Reads the first worksheet of a legacy Excel workbook (.xls, BIFF in an OLE compound file)
// with FreeXL, cell by cell into a cell stream. Dates and times come as dates; formulas'
// cached results and truth values, which FreeXL leaves out, come from the workbook's own
// records (formula_cells) with their types.
//
// FreeXL reads some damaged workbooks out of bounds, so this runs only in the helper program
// morwick-xls-reader, never in Morwick's own process.
#pragma once

#include <filesystem>

#include "spreadsheet/cell_stream.hpp"

namespace morwick::spreadsheet {

// Writes the cells and finishes the stream. Throws SpreadsheetError with a description of
// what is wrong with the file (the cells written so far are then to be dropped).
void read_xls_cells(const std::filesystem::path& path, CellStreamWriter& cells);

}  // namespace morwick::spreadsheet
