#include "table_builder.hpp"

#include <algorithm>
#include <bit>
#include <string>
#include <unordered_set>

#include "spreadsheet_error.hpp"

namespace morwick::spreadsheet {
namespace {

constexpr std::size_t kMaxReservedRows = 1 << 20;

std::string unique_label(std::string text, std::unordered_set<std::string>& taken) {
  if (taken.insert(text).second) return text;
  for (std::size_t suffix = 1;; ++suffix) {
    std::string candidate = text + "." + std::to_string(suffix);
    if (taken.insert(candidate).second) return candidate;
  }
}

}  // namespace

void TableBuilder::expect_rows(std::size_t rows) { expected_rows_ = std::min(rows, kMaxReservedRows); }

void TableBuilder::_check_position(std::uint32_t row, std::uint32_t column) {
  if (row >= kMaxSheetRows || column >= kMaxSheetColumns) {
    throw SpreadsheetError("a cell lies beyond the last row or column a worksheet can have");
  }
  if (row < last_row_ || (row == last_row_ && column <= last_column_)) {
    throw SpreadsheetError("the cells of the worksheet are out of order");
  }
  last_row_ = row;
  last_column_ = column;
}

void TableBuilder::_add(std::uint32_t row, std::uint32_t column, CellKind kind, std::uint64_t payload) {
  if (!label_row_) label_row_ = row;
  if (row == *label_row_) {
    if (header_.size() <= column) header_.resize(column + 1);
    header_[column] = {kind, payload};
    return;
  }
  if (columns_.size() <= column) columns_.resize(column + 1);
  const std::size_t data_row = row - *label_row_ - 1;
  Column& cells = columns_[column];
  // The first columns of a list are usually full: spare them the regrowth.
  if (cells.entry_count() == 0 && expected_rows_ > 0 && column < 64) cells.reserve(expected_rows_);
  cells.append(data_row, kind, payload);
  row_count_ = std::max(row_count_, data_row + 1);
}

void TableBuilder::add_cell(std::uint32_t row, std::uint32_t column, const CellValue& value) {
  _check_position(row, column);
  if (value.is_missing()) return;
  if (value.kind == CellKind::text) {
    if (value.text.empty()) return;  // an empty text is an empty cell
    _add(row, column, CellKind::text, table_.texts_.add(value.text));
    return;
  }
  _add(row, column, value.kind, std::bit_cast<std::uint64_t>(value.number));
}

void TableBuilder::add_stored_text(std::uint32_t row, std::uint32_t column, TextStore::Id text) {
  _check_position(row, column);
  if (text == TextStore::kEmpty) return;
  _add(row, column, CellKind::text, text);
}

Table TableBuilder::finish() {
  const std::size_t column_count = std::max(header_.size(), columns_.size());
  header_.resize(column_count);
  columns_.resize(column_count);
  std::unordered_set<std::string> taken;
  for (std::size_t index = 0; index < column_count; ++index) {
    Table::Stored label = header_[index];
    std::string text;
    if (label.kind == CellKind::missing) {
      text = "Unnamed: " + std::to_string(index);
    } else {
      append_text_form(table_._value(label.kind, label.payload), text);
    }
    std::string unique = unique_label(text, taken);
    if (unique != text || label.kind == CellKind::missing) label = {CellKind::text, table_.texts_.add(unique)};
    table_._add_column(label, std::move(unique));
    table_.columns_.back() = std::move(columns_[index]);
  }
  table_.row_count_ = row_count_;
  Table table = std::move(table_);
  *this = TableBuilder();
  return table;
}

}  // namespace morwick::spreadsheet
