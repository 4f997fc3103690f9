// Writes a table as a new Office Open XML workbook: one worksheet ("Sheet1"), the labels
// in bold in the first row, then every data row. Values keep their types; dates are
// formatted yyyy-mm-dd, yyyy-mm-dd hh:mm:ss or hh:mm:ss; missing values and empty
// texts are empty cells. A text longer than a cell can hold (32,767 characters) is cut.
//
// Rows are streamed to a temporary file, so memory does not grow with the table, unless
// cells share long texts so much that writing each cell's own copy would multiply the
// workbook: then every distinct text is written once, in the shared strings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "spreadsheet/cell_text.hpp"  // kMaxCellUnits, for those who cut texts themselves
#include "spreadsheet/table.hpp"

namespace morwick::spreadsheet {

// A text cell that opens a file when clicked: url is "external:" and the file's path relative
// to the workbook ("external:folder/name.xml").
struct CellLink {
  std::size_t row;  // a data row of the table
  std::size_t column;
  std::string url;
};

// Writes beside the target under a temporary name and renames it into place only when
// complete, so that a failure never leaves a torn workbook or harms the earlier one.
// Throws std::filesystem::filesystem_error (missing folder, read-only or held target)
// or SpreadsheetError (a table no worksheet can hold, the writer's own failures).
// links: in order of row, then column; a link on a cell that holds no text is not written.
void write_xlsx_file(const Table& table, const std::filesystem::path& target, const std::vector<CellLink>& links = {});

// A fingerprint of what write_xlsx_file writes of table and links: every label, cell and link,
// and the writer's layout. Two calls give the same value exactly when the workbooks they would
// write show the same (whatever the time of writing they carry).
std::uint64_t xlsx_content_fingerprint(const Table& table, const std::vector<CellLink>& links = {});

}  // namespace morwick::spreadsheet
