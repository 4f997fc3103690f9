// Reads the first worksheet of an Office Open XML workbook (.xlsx) into a table.
//
// The first worksheet is the first sheet of the workbook's own order, found through the
// package and workbook relationships. Cells: shared and inline strings (rich-text runs
// joined, phonetic guides left out, _xHHHH_ escapes decoded), numbers, truth values,
// formulas by their cached value, dates and times by the cell's number format or an ISO
// text ("d" cells). Error cells, formulas without a cached value and empty texts are
// missing cells.
#pragma once

#include <cstddef>
#include <filesystem>

#include "spreadsheet/reader_limits.hpp"
#include "spreadsheet/table.hpp"

namespace morwick::spreadsheet {

// Throw SpreadsheetError with a description of what is wrong with the file.
Table read_xlsx_file(const std::filesystem::path& path, const ReaderLimits& limits = {});
Table read_xlsx_memory(const void* data, std::size_t size, const ReaderLimits& limits = {});

}  // namespace morwick::spreadsheet
