// Reads the first worksheet of a legacy Excel workbook (.xls) into a table. FreeXL, which
// reads some damaged workbooks out of bounds, runs in the helper program morwick-xls-reader
// beside this program, held to limits on memory and time; its cells come back as a cell
// stream and are checked here.
#pragma once

#include <filesystem>

#include "spreadsheet/table.hpp"

namespace morwick::spreadsheet {

// Whether the file begins with the signature of an OLE compound file, as every .xls does.
bool starts_as_compound_file(const std::filesystem::path& path);

// Throws SpreadsheetError with a description of what is wrong with the file, also when the
// helper crashed, ran past its limits or cannot be started.
Table read_xls_file(const std::filesystem::path& path);

}  // namespace morwick::spreadsheet
