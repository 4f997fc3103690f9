// Reads the first worksheet of a legacy Excel workbook (.xls, BIFF in an OLE compound
// file) into a table, with FreeXL. Dates and times come as dates; truth values come as
// the numbers 1 and 0 (FreeXL does not tell them apart).
#pragma once

#include <filesystem>

#include "spreadsheet/table.hpp"

namespace morwick::spreadsheet {

// Whether the file begins with the signature of an OLE compound file, as every .xls does.
bool starts_as_compound_file(const std::filesystem::path& path);

// Throws SpreadsheetError with a description of what is wrong with the file.
Table read_xls_file(const std::filesystem::path& path);

}  // namespace morwick::spreadsheet
