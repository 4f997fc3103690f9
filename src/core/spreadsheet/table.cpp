/*
 * Keeps table cells as a kind and a 64-bit payload, so a text cell holds only an id into the
 * table's one text store and other values hold the bits of a double. A column is dense until an
 * append leaves a wide gap, then lists the row of each entry; setting a cell or filling the column
 * makes it dense again. Reads go from a row to an entry, then from the entry's kind and payload to
 * a value.
 */
#include "spreadsheet/table.hpp"

#include <algorithm>
#include <bit>
#include <numeric>
#include <stdexcept>

namespace morwick::spreadsheet {
namespace {

// A gap of up to this many rows is filled with missing cells; a wider one makes the
// column sparse, so that a sheet with a few far-apart cells stays small.
constexpr std::size_t kMaxDenseGap = 16;

}  // namespace

// In a dense column the entry found may itself be of kind missing, so a result does not promise a
// value. The binary search relies on rows_ being ascending, which append keeps only if its callers
// add rows in order.
std::optional<std::size_t> Column::find_entry(std::size_t row) const {
  if (!sparse_) {
    if (row < kinds_.size()) return row;
    return std::nullopt;
  }
  const auto found = std::lower_bound(rows_.begin(), rows_.end(), row);
  if (found == rows_.end() || *found != row) return std::nullopt;
  return static_cast<std::size_t>(found - rows_.begin());
}

void Column::append(std::size_t row, CellKind kind, std::uint64_t payload) {
  if (!sparse_ && row > kinds_.size()) {
    // With 3 entries, row 19 leaves a gap of 16 and rows 3 to 18 are filled as missing; row 20
    // leaves 17 and turns the column sparse.
    if (row - kinds_.size() <= kMaxDenseGap) {
      kinds_.resize(row, CellKind::missing);
      payloads_.resize(row, 0);
    } else {
      // The entries so far were dense, so entry i gets row i; rows_ must match kinds_ in length
      // before the new row is pushed.
      rows_.resize(kinds_.size());
      std::iota(rows_.begin(), rows_.end(), 0u);
      sparse_ = true;
    }
  }
  if (sparse_) rows_.push_back(static_cast<std::uint32_t>(row));
  kinds_.push_back(kind);
  payloads_.push_back(payload);
}

void Column::_make_dense() {
  if (!sparse_) return;
  // Rows ascend, so the last one gives the size: rows 0, 1 and 40 make 41 entries, 38 of them
  // missing.
  const std::size_t size = rows_.empty() ? 0 : rows_.back() + 1;
  std::vector<CellKind> kinds(size, CellKind::missing);
  std::vector<std::uint64_t> payloads(size, 0);
  for (std::size_t entry = 0; entry < rows_.size(); ++entry) {
    kinds[rows_[entry]] = kinds_[entry];
    payloads[rows_[entry]] = payloads_[entry];
  }
  kinds_ = std::move(kinds);
  payloads_ = std::move(payloads);
  rows_ = {};
  sparse_ = false;
}

void Column::set(std::size_t row, CellKind kind, std::uint64_t payload) {
  _make_dense();
  if (row >= kinds_.size()) {
    kinds_.resize(row + 1, CellKind::missing);
    payloads_.resize(row + 1, 0);
  }
  kinds_[row] = kind;
  payloads_[row] = payload;
}

// Every old entry is replaced, so a sparse column needs no conversion first.
void Column::fill(std::size_t row_count, CellKind kind, std::uint64_t payload) {
  rows_ = {};
  sparse_ = false;
  kinds_.assign(row_count, kind);
  payloads_.assign(row_count, payload);
}

std::size_t Column::allocated_bytes() const {
  return kinds_.capacity() * sizeof(CellKind) + payloads_.capacity() * sizeof(std::uint64_t) +
         rows_.capacity() * sizeof(std::uint32_t);
}

CellValue Table::_value(CellKind kind, std::uint64_t payload) const {
  switch (kind) {
    case CellKind::missing:
      return {};
    case CellKind::text:
      return CellValue::of_text(texts_.view(payload));
    default:
      // Reverses the storing of a double by its bits; booleans and dates are held as doubles too.
      return CellValue{kind, std::bit_cast<double>(payload), {}};
  }
}

CellValue Table::label(std::size_t column) const { return _value(labels_[column].kind, labels_[column].payload); }

std::optional<std::size_t> Table::find_column(std::string_view label_text) const {
  const auto found = column_by_label_.find(std::string(label_text));
  if (found == column_by_label_.end()) return std::nullopt;
  return found->second;
}

CellValue Table::value_of(const Column& column, std::size_t entry) const {
  return _value(column.kind_of(entry), column.payload_of(entry));
}

CellValue Table::cell(std::size_t row, std::size_t column) const {
  if (row >= row_count_ || column >= columns_.size()) throw std::out_of_range("ячейка вне таблицы");
  const Column& cells = columns_[column];
  const auto entry = cells.find_entry(row);
  if (!entry) return {};
  return value_of(cells, *entry);
}

void Table::_add_column(Stored label, std::string label_text) {
  // The new column's index is the size before it is added, and the label is copied here because it
  // is moved from below.
  column_by_label_.emplace(label_text, columns_.size());
  columns_.emplace_back();
  labels_.push_back(label);
  label_texts_.push_back(std::move(label_text));
}

std::size_t Table::set_column_text(std::string_view label_text, std::string_view text) {
  const TextStore::Id id = texts_.add(text);
  std::optional<std::size_t> index = find_column(label_text);
  if (!index) {
    _add_column({CellKind::text, texts_.add(label_text)}, std::string(label_text));
    index = columns_.size() - 1;
  }
  // All cells share one text id, so the text is stored once however many rows there are.
  columns_[*index].fill(row_count_, CellKind::text, id);
  return *index;
}

void Table::move_label_to_row(std::size_t column, std::size_t row) {
  const Stored label = labels_.at(column);
  // Only the stored label cell is blanked; label_texts_ and the lookup map stay, so find_column
  // still finds the column.
  labels_[column] = {};
  if (label.kind == CellKind::text) set_text(row, column, label.payload);
}

void Table::set_text(std::size_t row, std::size_t column, TextStore::Id text) {
  // Column::set would otherwise grow the column past the table's row count.
  if (row >= row_count_ || column >= columns_.size()) throw std::out_of_range("ячейка вне таблицы");
  columns_[column].set(row, CellKind::text, text);
}

std::size_t Table::cell_bytes() const {
  std::size_t bytes = 0;
  for (const Column& column : columns_) bytes += column.allocated_bytes();
  return bytes;
}

std::size_t Table::text_size() const {
  std::size_t size = 0;
  std::string buffer;
  for (const std::string& label : label_texts_) size += label.size();
  for (std::size_t column = 0; column < columns_.size(); ++column) {
    for_each_value(column, [&](std::size_t, const CellValue& value) {
      if (value.kind == CellKind::text) {
        size += value.text.size();
      } else {
        buffer.clear();
        append_text_form(value, buffer);
        size += buffer.size();
      }
      // Returning false would end the walk over the column early.
      return true;
    });
  }
  return size;
}

}  // namespace morwick::spreadsheet
