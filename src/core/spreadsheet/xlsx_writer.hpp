// Writes a table as a new Office Open XML workbook: one worksheet ("Sheet1"), the labels
// in bold in the first row, then every data row. Values keep their types; dates are
// formatted yyyy-mm-dd, yyyy-mm-dd hh:mm:ss or hh:mm:ss; missing values and empty
// texts are empty cells. A text longer than a cell can hold (32,767 characters) is cut.
#pragma once

#include <filesystem>

#include "table.hpp"

namespace morwick::spreadsheet {

// Writes beside the target under a temporary name and renames it into place only when
// complete, so that a failure never leaves a torn workbook or harms the earlier one.
// Throws std::filesystem::filesystem_error (missing folder, read-only or held target)
// or SpreadsheetError (the writer's own failures).
void write_xlsx_file(const Table& table, const std::filesystem::path& target);

}  // namespace morwick::spreadsheet
