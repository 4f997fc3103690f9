/*
 * Turns a stream of sheet cells into a table. An added cell has its position checked first and is
 * dropped if it holds nothing; the first one kept fixes the label row, and later ones go to the
 * header or to their column's data. Texts travel as ids in the table's store, other values as the
 * bits of their number. Finishing names the columns, hands the table over and leaves the builder
 * empty.
 */
#include "spreadsheet/table_builder.hpp"

#include <algorithm>
#include <bit>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "spreadsheet/spreadsheet_error.hpp"

namespace morwick::spreadsheet {
namespace {

// Labels given so far, and for each repeated text the next suffix worth trying: every
// lower one is taken already, so thousands of equal labels cost no search from ".1".
struct TakenLabels {
  std::unordered_set<std::string> taken;
  std::unordered_map<std::string, std::size_t> next_suffix;
};

// Labels "a", "a", "a.1" become "a", "a.1", "a.1.1": a made-up name is entered as taken too, so a
// later label cannot collide with it.
std::string unique_label(std::string text, TakenLabels& labels) {
  if (labels.taken.insert(text).second) return text;
  std::size_t& suffix = labels.next_suffix.try_emplace(text, 1).first->second;
  for (;; ++suffix) {
    std::string candidate = text + "." + std::to_string(suffix);
    if (labels.taken.insert(candidate).second) return candidate;
  }
}

}  // namespace

void TableBuilder::_check_position(std::uint32_t row, std::uint32_t column) {
  if (row >= kMaxSheetRows || column >= kMaxSheetColumns) {
    throw SpreadsheetError("ячейка лежит за последней строкой или колонкой, какие может иметь лист");
  }
  // Both last positions start at -1, so cell (0, 0) passes; a repeated position is refused.
  if (row < last_row_ || (row == last_row_ && column <= last_column_)) {
    throw SpreadsheetError("ячейки листа идут не по порядку");
  }
  // This runs before empty values are dropped, so they count for the order as well.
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
  // With labels in sheet row 2, sheet row 5 becomes data row 2. The subtraction cannot wrap, as
  // rows never go back above the label row.
  const std::size_t data_row = row - *label_row_ - 1;
  Column& cells = columns_[column];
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

// Order is not checked and the last position stays put, so this call does not affect which cells
// may follow.
void TableBuilder::add_unreadable(std::uint32_t row, std::uint32_t column) {
  if (row >= kMaxSheetRows || column >= kMaxSheetColumns) {
    throw SpreadsheetError("ячейка лежит за последней строкой или колонкой, какие может иметь лист");
  }
  table_.unreadable_cells_.push_back({row, column});
}

Table TableBuilder::finish() {
  const std::size_t column_count = std::max(header_.size(), columns_.size());
  header_.resize(column_count);
  columns_.resize(column_count);
  TakenLabels taken;
  for (std::size_t index = 0; index < column_count; ++index) {
    Table::Stored label = header_[index];
    std::string text;
    if (label.kind == CellKind::missing) {
      text = std::string(kUnnamedLabelPrefix) + std::to_string(index);
    } else {
      append_text_form(table_._value(label.kind, label.payload), text);
    }
    // The label cell stays as the sheet holds it (blank, or repeating another): only the
    // table's name for the column is made unique.
    table_._add_column(label, unique_label(text, taken));
    table_.columns_.back() = std::move(columns_[index]);
  }
  table_.row_count_ = row_count_;
  table_.label_sheet_row_ = label_row_.value_or(0);
  // Text ids taken before this point belong to the returned table, not to the next one built here.
  Table table = std::move(table_);
  *this = TableBuilder();
  return table;
}

}  // namespace morwick::spreadsheet
