// The first worksheet of a list as a table: ordered columns with unique labels, one cell
// per data row in each column. Cells are stored compactly (a kind byte and eight bytes of
// value; texts in one store), and a column that is mostly empty keeps only its values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "spreadsheet/cell_value.hpp"
#include "spreadsheet/text_store.hpp"

namespace morwick::spreadsheet {

// The label a table gives a column whose label cell is blank: this, then the column's index.
inline constexpr std::string_view kUnnamedLabelPrefix = "Unnamed: ";

// The cells of one column. Dense while every entry i is row i (rows past the last entry
// are missing); sparse, with the row of every entry, once values lie far apart.
class Column {
 public:
  std::size_t entry_count() const { return kinds_.size(); }
  std::size_t row_of(std::size_t entry) const { return sparse_ ? rows_[entry] : entry; }
  CellKind kind_of(std::size_t entry) const { return kinds_[entry]; }
  std::uint64_t payload_of(std::size_t entry) const { return payloads_[entry]; }
  bool is_sparse() const { return sparse_; }

  // The entry of a row, if the column holds one.
  std::optional<std::size_t> find_entry(std::size_t row) const;

  // Adds a cell below every earlier one.
  void append(std::size_t row, CellKind kind, std::uint64_t payload);
  // Sets one cell (the column becomes dense up to that row).
  void set(std::size_t row, CellKind kind, std::uint64_t payload);
  // Every one of row_count cells gets the same value.
  void fill(std::size_t row_count, CellKind kind, std::uint64_t payload);
  // Bytes the column's storage holds (what it costs, spare capacity included).
  std::size_t allocated_bytes() const;

 private:
  void _make_dense();

  std::vector<CellKind> kinds_;
  std::vector<std::uint64_t> payloads_;
  std::vector<std::uint32_t> rows_;  // only while sparse
  bool sparse_ = false;
};

class Table {
 public:
  // The columns are built by TableBuilder; a default table has no column and no row.
  Table() = default;
  Table(Table&&) noexcept = default;
  Table& operator=(Table&&) noexcept = default;

  std::size_t row_count() const { return row_count_; }
  std::size_t column_count() const { return columns_.size(); }
  // The row a person sees a data row in: 1 for the sheet's first (the label row is the first
  // row that holds a value).
  std::size_t sheet_row_number(std::size_t data_row) const { return label_sheet_row_ + 2 + data_row; }

  // A cell of the sheet, both from 0.
  struct SheetCell {
    std::uint32_t row;
    std::uint32_t column;
    friend bool operator==(const SheetCell&, const SheetCell&) = default;
  };
  // The cells that held a value the reader could not read (they are empty in the table).
  const std::vector<SheetCell>& unreadable_cells() const { return unreadable_cells_; }

  // The label cell as the sheet holds it: missing when blank, a repeated label as it stands.
  CellValue label(std::size_t column) const;
  // The label's text form; labels are unique by it.
  const std::string& label_text(std::size_t column) const { return label_texts_[column]; }
  std::vector<std::string> label_texts() const { return label_texts_; }
  std::optional<std::size_t> find_column(std::string_view label_text) const;

  CellValue cell(std::size_t row, std::size_t column) const;
  const Column& column(std::size_t index) const { return columns_[index]; }
  // The value of a column's entry (see Column).
  CellValue value_of(const Column& column, std::size_t entry) const;

  // Calls visit(row, CellValue) for every non-missing cell of a column in row order,
  // until visit returns false.
  template <typename Visit>
  void for_each_value(std::size_t column_index, Visit&& visit) const {
    const Column& column = columns_[column_index];
    for (std::size_t entry = 0; entry < column.entry_count(); ++entry) {
      if (column.kind_of(entry) == CellKind::missing) continue;
      if (!visit(column.row_of(entry), value_of(column, entry))) return;
    }
  }

  // Sets every cell of the column labelled label_text to text: in place when the label
  // exists, otherwise as a new column at the end. Returns the column's index.
  std::size_t set_column_text(std::string_view label_text, std::string_view text);
  // The text a cell's payload names.
  std::string_view stored_text(TextStore::Id text) const { return texts_.view(text); }
  // Stores a text once, for cells that share it.
  TextStore::Id add_text(std::string_view text) { return texts_.add(text); }
  void set_text(std::size_t row, std::size_t column, TextStore::Id text);
  // Moves a column's label cell down into a data row (the header row below a title row): the
  // label row's cell becomes blank; the column keeps its name.
  void move_label_to_row(std::size_t column, std::size_t row);

  // Bytes of the text forms of all labels and cells.
  std::size_t text_size() const;
  // Bytes the text store holds (texts of cells overwritten since included).
  std::size_t stored_text_bytes() const { return texts_.allocated_bytes(); }
  // Bytes the columns hold for their cells, texts aside.
  std::size_t cell_bytes() const;

 private:
  friend class TableBuilder;

  struct Stored {
    CellKind kind = CellKind::missing;
    std::uint64_t payload = 0;
  };
  CellValue _value(CellKind kind, std::uint64_t payload) const;
  void _add_column(Stored label, std::string label_text);

  TextStore texts_;
  std::vector<Column> columns_;
  std::vector<Stored> labels_;
  std::vector<std::string> label_texts_;
  std::unordered_map<std::string, std::size_t> column_by_label_;
  std::size_t row_count_ = 0;
  std::size_t label_sheet_row_ = 0;  // zero-based
  std::vector<SheetCell> unreadable_cells_;
};

}  // namespace morwick::spreadsheet
