#include "xlsx_writer.hpp"

#include <queue>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "atomic_file.hpp"
#include "c_handles.hpp"
#include "date_time.hpp"
#include "spreadsheet_error.hpp"
#include "utf8_path.hpp"

namespace fs = std::filesystem;

namespace morwick::spreadsheet {
namespace {

// A cell holds at most this many UTF-16 units.
constexpr std::size_t kMaxCellText = 32767;
// Sheets this large need ZIP64 entries in the package.
constexpr std::size_t kZip64Threshold = std::size_t{1} << 31;

void check(lxw_error error) {
  if (error != LXW_NO_ERROR)
    throw SpreadsheetError(std::string("the workbook cannot be written: ") + lxw_strerror(error));
}

// The longest start of text that fits a cell, cut between characters.
std::string_view fit_cell(std::string_view text) {
  if (text.size() <= kMaxCellText) return text;
  std::size_t units = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::size_t needed = length == 4 ? 2 : 1;
    if (units + needed > kMaxCellText || pos + length > text.size()) break;
    units += needed;
    pos += length;
  }
  return text.substr(0, pos);
}

struct Formats {
  lxw_format* label = nullptr;
  lxw_format* date = nullptr;
  lxw_format* date_time = nullptr;
  lxw_format* time = nullptr;
};

Formats make_formats(lxw_workbook* workbook) {
  Formats formats;
  formats.label = workbook_add_format(workbook);
  format_set_bold(formats.label);
  formats.date = workbook_add_format(workbook);
  format_set_num_format(formats.date, "yyyy-mm-dd");
  formats.date_time = workbook_add_format(workbook);
  format_set_num_format(formats.date_time, "yyyy-mm-dd hh:mm:ss");
  formats.time = workbook_add_format(workbook);
  format_set_num_format(formats.time, "hh:mm:ss");
  return formats;
}

class CellWriter {
 public:
  CellWriter(lxw_worksheet* sheet, const Formats& formats) : sheet_(sheet), formats_(formats) {}

  void write(lxw_row_t row, lxw_col_t column, const CellValue& value, lxw_format* text_format) {
    switch (value.kind) {
      case CellKind::missing:
        return;
      case CellKind::text: {
        if (value.text.empty()) return;
        const std::string_view fitted = fit_cell(value.text);
        const char* text = value.text.data();  // stored texts end in a NUL
        if (fitted.size() != value.text.size()) {
          buffer_.assign(fitted);
          text = buffer_.c_str();
        }
        check(worksheet_write_string(sheet_, row, column, text, text_format));
        return;
      }
      case CellKind::number:
        check(worksheet_write_number(sheet_, row, column, value.number, text_format));
        return;
      case CellKind::boolean:
        check(worksheet_write_boolean(sheet_, row, column, value.number != 0, text_format));
        return;
      case CellKind::date:
        check(worksheet_write_number(sheet_, row, column, excel_serial_from_days(value.number), formats_.date));
        return;
      case CellKind::date_time:
        check(worksheet_write_number(sheet_, row, column, excel_serial_from_days(value.number), formats_.date_time));
        return;
      case CellKind::time:
        check(worksheet_write_number(sheet_, row, column, value.number, formats_.time));
        return;
    }
  }

 private:
  lxw_worksheet* sheet_;
  const Formats& formats_;
  std::string buffer_;
};

// Rows must reach the writer in order (it keeps one row in memory), and a sparse column
// must not cost a visit per row: the columns' next cells wait in a queue by position.
void write_sparse_data_rows(const Table& table, CellWriter& writer) {
  struct Next {
    std::size_t row;
    std::size_t column;
    std::size_t entry;
    bool operator>(const Next& other) const { return row != other.row ? row > other.row : column > other.column; }
  };
  std::priority_queue<Next, std::vector<Next>, std::greater<>> queue;
  auto push_from = [&](std::size_t column, std::size_t entry) {
    const Column& cells = table.column(column);
    while (entry < cells.entry_count() && cells.kind_of(entry) == CellKind::missing) ++entry;
    if (entry < cells.entry_count() && cells.row_of(entry) < table.row_count()) {
      queue.push({cells.row_of(entry), column, entry});
    }
  };
  for (std::size_t column = 0; column < table.column_count(); ++column) push_from(column, 0);
  while (!queue.empty()) {
    const Next next = queue.top();
    queue.pop();
    const Column& cells = table.column(next.column);
    writer.write(static_cast<lxw_row_t>(next.row + 1), static_cast<lxw_col_t>(next.column),
                 table.value_of(cells, next.entry), nullptr);
    push_from(next.column, next.entry + 1);
  }
}

void write_data_rows(const Table& table, CellWriter& writer) {
  for (std::size_t column = 0; column < table.column_count(); ++column) {
    if (table.column(column).is_sparse()) {
      write_sparse_data_rows(table, writer);
      return;
    }
  }
  // Every column dense: entry i is row i, rows past a column's end are missing.
  for (std::size_t row = 0; row < table.row_count(); ++row) {
    for (std::size_t column = 0; column < table.column_count(); ++column) {
      const Column& cells = table.column(column);
      if (row >= cells.entry_count() || cells.kind_of(row) == CellKind::missing) continue;
      writer.write(static_cast<lxw_row_t>(row + 1), static_cast<lxw_col_t>(column), table.value_of(cells, row),
                   nullptr);
    }
  }
}

}  // namespace

void write_xlsx_file(const Table& table, const fs::path& target) {
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::error_code ignored;
  if (!fs::is_directory(folder, ignored)) {
    throw fs::filesystem_error("cannot write the workbook", target,
                               std::make_error_code(std::errc::no_such_file_or_directory));
  }
  if (table.row_count() + 1 > LXW_ROW_MAX || table.column_count() > LXW_COL_MAX) {
    throw SpreadsheetError("the table has more rows or columns than a worksheet can hold");
  }
  throw_if_read_only(target);

  TemporarySibling temporary(target);
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;  // rows go to a temporary file as they are written
  options.tmpdir = nullptr;
  const std::size_t estimated_bytes = table.stored_text_bytes() + table.row_count() * table.column_count() * 64;
  options.use_zip64 = estimated_bytes > kZip64Threshold ? LXW_TRUE : LXW_FALSE;
  WorkbookPtr workbook(workbook_new_opt(path_to_utf8(temporary.path()).c_str(), &options));
  if (!workbook) throw SpreadsheetError("the workbook writer cannot start");
  lxw_worksheet* sheet = workbook_add_worksheet(workbook.get(), nullptr);
  if (sheet == nullptr) throw SpreadsheetError("the workbook writer cannot add a worksheet");
  const Formats formats = make_formats(workbook.get());

  CellWriter writer(sheet, formats);
  for (std::size_t column = 0; column < table.column_count(); ++column) {
    writer.write(0, static_cast<lxw_col_t>(column), table.label(column), formats.label);
  }
  write_data_rows(table, writer);

  // Closing assembles the package; its result is the only word on whether it is complete.
  check(workbook_close(workbook.release()));
  temporary.commit();
}

}  // namespace morwick::spreadsheet
