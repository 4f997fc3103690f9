#include "spreadsheet/xlsx_writer.hpp"

#include <bit>
#include <queue>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "fs/atomic_file.hpp"
#include "platform/utf8_path.hpp"
#include "spreadsheet/c_handles.hpp"
#include "spreadsheet/cell_text.hpp"
#include "spreadsheet/date_time.hpp"
#include "spreadsheet/spreadsheet_error.hpp"
#include "spreadsheet/table_builder.hpp"
#include "spreadsheet/xlsx_writer_lock.hpp"
#include "text/content_fingerprint.hpp"

namespace fs = std::filesystem;

namespace morwick::spreadsheet {
namespace {

// Sheets this large need ZIP64 entries in the package.
constexpr std::size_t kZip64Threshold = std::size_t{1} << 31;
// The longest link Excel follows.
constexpr std::size_t kMaxUrlCharacters = 2079;
// Texts at least this long are prepared once for a run of cells that share them.
constexpr std::size_t kLongText = 1024;
// Changes whenever what the workbook shows of a table does (formats, sizes, cut texts), so
// that a workbook of the layout before is written again.
constexpr std::string_view kWorkbookLayout = "table workbook, layout 1";

void check(lxw_error error) {
  if (error != LXW_NO_ERROR) throw SpreadsheetError(std::string("книга не записана: ") + lxw_strerror(error));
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
  CellWriter(lxw_worksheet* sheet, const Formats& formats, const std::vector<CellLink>& links)
      : sheet_(sheet), formats_(formats), links_(links) {}

  // text_id names the stored text of a text value (kEmpty for a label).
  void write(lxw_row_t row, lxw_col_t column, const CellValue& value, lxw_format* text_format,
             TextStore::Id text_id = TextStore::kEmpty) {
    switch (value.kind) {
      case CellKind::missing:
        return;
      case CellKind::text:
        if (value.text.empty()) return;
        // A link the writer refuses (too long for a spreadsheet application) leaves the text alone.
        if (const CellLink* link = _link_at(row, column);
            link != nullptr && worksheet_write_url_opt(sheet_, row, column, link->url.c_str(), nullptr,
                                                       _prepared(value.text, text_id), nullptr) == LXW_NO_ERROR) {
          return;
        }
        check(worksheet_write_string(sheet_, row, column, _prepared(value.text, text_id), text_format));
        return;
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
  // The link of a data cell; cells come in order, so the links are taken in turn. A sheet
  // holds at most LXW_MAX_NUMBER_URLS of them: the cells past that keep their text alone.
  const CellLink* _link_at(lxw_row_t row, lxw_col_t column) {
    if (row == 0) return nullptr;
    const auto before = [&](const CellLink& link) {
      return link.row + 1 < row || (link.row + 1 == row && link.column < column);
    };
    while (next_link_ < links_.size() && before(links_[next_link_])) ++next_link_;
    if (next_link_ == links_.size() || links_written_ >= LXW_MAX_NUMBER_URLS) return nullptr;
    const CellLink& link = links_[next_link_];
    if (link.row + 1 != row || link.column != column) return nullptr;
    ++next_link_;
    // Escaped, each byte takes at most three characters; a link longer than a spreadsheet
    // application follows is left out rather than have the writer complain of it.
    if (link.url.size() * 3 > kMaxUrlCharacters) return nullptr;
    ++links_written_;
    return &link;
  }

  // Rows that share a long text (a large file's other numbers) come in runs: the last
  // long one is kept prepared rather than checked again in every row.
  const char* _prepared(std::string_view text, TextStore::Id text_id) {
    if (text_id == TextStore::kEmpty || text.size() < kLongText) return cell_text_.prepare_nul_terminated(text);
    if (text_id != long_id_) {
      long_text_ = cell_text_.prepare_nul_terminated(text);
      long_id_ = text_id;
    }
    return long_text_.c_str();
  }

  lxw_worksheet* sheet_;
  const Formats& formats_;
  const std::vector<CellLink>& links_;
  std::size_t next_link_ = 0;
  std::size_t links_written_ = 0;
  CellText cell_text_;
  TextStore::Id long_id_ = TextStore::kEmpty;
  std::string long_text_;
};

void write_entry(const Table& table, std::size_t row, std::size_t column, std::size_t entry, CellWriter& writer) {
  const Column& cells = table.column(column);
  const TextStore::Id id = cells.kind_of(entry) == CellKind::text ? cells.payload_of(entry) : TextStore::kEmpty;
  writer.write(static_cast<lxw_row_t>(row + 1), static_cast<lxw_col_t>(column), table.value_of(cells, entry), nullptr,
               id);
}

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
    write_entry(table, next.row, next.column, next.entry, writer);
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
      if (row < cells.entry_count() && cells.kind_of(row) != CellKind::missing)
        write_entry(table, row, column, row, writer);
    }
  }
}

// Bytes of text the cells hold, each cell counted with its own copy: of all texts, and of
// the long ones.
struct CellTextBytes {
  std::size_t all = 0;
  std::size_t long_texts = 0;
};

CellTextBytes text_bytes_in_cells(const Table& table) {
  CellTextBytes bytes;
  for (std::size_t column = 0; column < table.column_count(); ++column) {
    const Column& cells = table.column(column);
    for (std::size_t entry = 0; entry < cells.entry_count(); ++entry) {
      if (cells.kind_of(entry) != CellKind::text) continue;
      const std::size_t size = table.stored_text(cells.payload_of(entry)).size();
      bytes.all += size;
      if (size >= kLongText) bytes.long_texts += size;
    }
  }
  return bytes;
}

}  // namespace

void write_xlsx_file(const Table& table, const fs::path& target, const std::vector<CellLink>& links) {
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::error_code ignored;
  if (!fs::is_directory(system_path(folder), ignored)) {
    throw fs::filesystem_error("книга не записана", target, std::make_error_code(std::errc::no_such_file_or_directory));
  }
  if (table.row_count() + 1 > kMaxSheetRows || table.column_count() > kMaxSheetColumns) {
    throw SpreadsheetError("в таблице больше строк или колонок, чем вмещает лист книги");
  }
  throw_if_read_only(target);

  // Constant memory keeps one row in memory but writes every text into its cell. When
  // cells repeat long texts so often that this would more than double the text the table
  // holds (thousands of rows with one large file's cut list of numbers), the shared
  // strings, which hold each text once, are worth keeping the cells in memory to the end.
  const CellTextBytes cell_text = text_bytes_in_cells(table);
  const bool share_texts = cell_text.long_texts > 2 * table.stored_text_bytes();

  TemporarySibling temporary(target);
  lxw_workbook_options options{};
  options.constant_memory = share_texts ? LXW_FALSE : LXW_TRUE;
  options.tmpdir = nullptr;
  const std::size_t estimated_bytes =
      (share_texts ? table.stored_text_bytes() : cell_text.all) + table.row_count() * table.column_count() * 64;
  options.use_zip64 = estimated_bytes > kZip64Threshold ? LXW_TRUE : LXW_FALSE;
  const std::unique_lock<std::mutex> held = hold_xlsx_writer();  // to the end, the workbook freed
  WorkbookPtr workbook(workbook_new_opt(system_path_text(temporary.path()).c_str(), &options));
  if (!workbook) throw SpreadsheetError("не удаётся начать запись книги");
  lxw_worksheet* sheet = workbook_add_worksheet(workbook.get(), nullptr);
  if (sheet == nullptr) throw SpreadsheetError("не удаётся добавить лист в книгу");
  const Formats formats = make_formats(workbook.get());

  CellWriter writer(sheet, formats, links);
  for (std::size_t column = 0; column < table.column_count(); ++column) {
    writer.write(0, static_cast<lxw_col_t>(column), table.label(column), formats.label);
  }
  write_data_rows(table, writer);

  // Closing assembles the package; its result is the only word on whether it is complete.
  check(workbook_close(workbook.release()));
  temporary.commit();
}

std::uint64_t xlsx_content_fingerprint(const Table& table, const std::vector<CellLink>& links) {
  ContentFingerprint fingerprint;
  const auto add_value = [&fingerprint](const CellValue& value) {
    fingerprint.add(static_cast<std::uint64_t>(value.kind));
    if (value.kind == CellKind::text) {
      fingerprint.add(value.text);
    } else {
      fingerprint.add(std::bit_cast<std::uint64_t>(value.number));
    }
  };
  fingerprint.add(kWorkbookLayout);
  fingerprint.add(static_cast<std::uint64_t>(table.row_count()));
  fingerprint.add(static_cast<std::uint64_t>(table.column_count()));
  for (std::size_t column = 0; column < table.column_count(); ++column) {
    add_value(table.label(column));
    const Column& cells = table.column(column);
    for (std::size_t entry = 0; entry < cells.entry_count(); ++entry) {
      if (cells.kind_of(entry) == CellKind::missing || cells.row_of(entry) >= table.row_count()) continue;
      fingerprint.add(static_cast<std::uint64_t>(cells.row_of(entry)));
      add_value(table.value_of(cells, entry));
    }
  }
  for (const CellLink& link : links) {
    fingerprint.add(static_cast<std::uint64_t>(link.row));
    fingerprint.add(static_cast<std::uint64_t>(link.column));
    fingerprint.add(link.url);
  }
  return fingerprint.value();
}

}  // namespace morwick::spreadsheet
