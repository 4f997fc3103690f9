// Builds a table from the cells of a worksheet as a reader meets them, in sheet order.
// Memory grows with the cells actually added, never with a size the file declares.
//
// The label row is the first sheet row that holds a value (blank rows above it are
// skipped); every later row down to the last one with a value is a data row, blank rows
// between included. Columns run from the sheet's first column to the last one that holds
// a value in any row. Columns are named by their label's text form: a blank label cell
// "Unnamed: {n}" (n counts columns from 0), a label whose text form repeats an earlier one
// with ".1", ".2", ... appended; the label cells themselves stay as they were.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "spreadsheet/table.hpp"

namespace morwick::spreadsheet {

// The largest sheet a spreadsheet application opens; cell references beyond it are refused.
inline constexpr std::uint32_t kMaxSheetRows = 1048576;
inline constexpr std::uint32_t kMaxSheetColumns = 16384;

class TableBuilder {
 public:
  // Adds one cell at a zero-based sheet position. Positions must increase: rows in
  // order, columns in order within a row. Missing values are skipped. Throws
  // SpreadsheetError for a position out of order or beyond the sheet's limits.
  void add_cell(std::uint32_t row, std::uint32_t column, const CellValue& value);
  // The same for a text already in the table's store (shared strings).
  void add_stored_text(std::uint32_t row, std::uint32_t column, TextStore::Id text);
  TextStore::Id store_text(std::string_view text) { return table_.texts_.add(text); }
  // A cell that holds a value the reader could not read. Throws SpreadsheetError beyond the
  // sheet's limits.
  void add_unreadable(std::uint32_t row, std::uint32_t column);

  Table finish();

 private:
  void _check_position(std::uint32_t row, std::uint32_t column);
  void _add(std::uint32_t row, std::uint32_t column, CellKind kind, std::uint64_t payload);

  Table table_;
  std::optional<std::uint32_t> label_row_;
  std::vector<Table::Stored> header_;
  std::vector<Column> columns_;
  std::size_t row_count_ = 0;
  std::int64_t last_row_ = -1;
  std::int64_t last_column_ = -1;
};

}  // namespace morwick::spreadsheet
