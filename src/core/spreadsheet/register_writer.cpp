#include "spreadsheet/register_writer.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "fs/atomic_file.hpp"
#include "platform/utf8_path.hpp"
#include "spreadsheet/c_handles.hpp"
#include "spreadsheet/cell_text.hpp"
#include "spreadsheet/date_time.hpp"
#include "spreadsheet/spreadsheet_error.hpp"
#include "spreadsheet/xlsx_writer_lock.hpp"

namespace fs = std::filesystem;

namespace morwick::spreadsheet {
namespace {

constexpr std::size_t kColumnCount = 10;
constexpr std::size_t kDateColumn = 3;
constexpr std::size_t kSigningDateColumn = 9;
constexpr std::array<std::string_view, kColumnCount> kHeader = {
    "Кадастровый номер", "Документ", "Вид документа", "Дата документа", "Номер документа",
    "Новейший",          "Копия",    "Подпись",       "Подписал",       "Дата подписи"};
constexpr std::string_view kSheetName = "Реестр";
constexpr std::string_view kUnknownKind = "не определён";

// Column widths in characters of the default font: texts longer than kMaxWidth are not
// worth a column wider than a screen; the padding keeps a text off the next column, and the
// header's filter button takes about two characters more over its right end.
constexpr std::size_t kMaxWidth = 80;
constexpr std::size_t kPadding = 2;
constexpr std::size_t kFilterButton = 2;
constexpr std::size_t kDateWidth = 10;  // yyyy-mm-dd

// Sheets this large need ZIP64 entries in the package.
constexpr std::size_t kZip64Threshold = std::size_t{1} << 31;
// The markup of a row of eight inline-string cells, roughly, beside their texts.
constexpr std::size_t kRowMarkupBytes = 512;

using Widths = std::array<std::size_t, kColumnCount>;

void check(lxw_error error) {
  if (error != LXW_NO_ERROR) throw SpreadsheetError(std::string("реестр не записан: ") + lxw_strerror(error));
}

// The texts of a row's cells, column by column; empty for an empty cell and for the dates.
std::array<std::string_view, kColumnCount> texts_of(const RegisterRow& row) {
  return {row.number,         row.document,        row.kind.empty() ? kUnknownKind : row.kind,
          std::string_view(), row.document_number, row.newest ? std::string_view("да") : std::string_view(),
          row.copy_name,      row.signature,       row.signer,
          std::string_view()};
}

// The date of a row's column, when it is a date column holding one.
const std::optional<CivilDate>& date_in(const RegisterRow& row, std::size_t column) {
  static const std::optional<CivilDate> kNone;
  if (column == kDateColumn) return row.date;
  if (column == kSigningDateColumn) return row.signed_on;
  return kNone;
}

// Characters (code points, not bytes) of a UTF-8 text, counted up to limit.
std::size_t characters_up_to(std::string_view text, std::size_t limit) {
  std::size_t count = 0;
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && ++count == limit) break;
  }
  return count;
}

Widths header_widths() {
  Widths widths{};
  for (std::size_t column = 0; column < kColumnCount; ++column) {
    widths[column] = characters_up_to(kHeader[column], kMaxWidth) + kFilterButton;
  }
  for (const std::size_t column : {kDateColumn, kSigningDateColumn}) {
    widths[column] = std::max(widths[column], kDateWidth);
  }
  return widths;
}

// The Excel serial of a date a date cell can show: from 1900-01-01 (serial 1) to 9999-12-31.
std::optional<double> serial_of(const CivilDate& date) {
  if (date.year < 1900 || date.year > 9999 || date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31) {
    return std::nullopt;
  }
  const auto days = static_cast<double>(days_from_civil(date.year, date.month, date.day));
  const CivilDateTime back = civil_from_days(days);
  if (back.month != date.month || back.day != date.day) return std::nullopt;  // 30 February
  return excel_serial_from_days(days);
}

std::string text_of(const CivilDate& date) {
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

class SheetWriter {
 public:
  explicit SheetWriter(lxw_workbook* workbook) : workbook_(workbook) {
    header_format_ = workbook_add_format(workbook);
    date_format_ = workbook_add_format(workbook);
    if (header_format_ == nullptr || date_format_ == nullptr)
      throw SpreadsheetError("не удаётся начать запись реестра");
    format_set_bold(header_format_);
    format_set_num_format(date_format_, "yyyy-mm-dd");
  }

  // Adds the next sheet with its header. The layout goes first: in constant memory mode the
  // sheet's settings must be made before its rows.
  void start_sheet(std::size_t number, const Widths& widths, std::size_t row_count) {
    const std::string name =
        number == 1 ? std::string(kSheetName) : std::string(kSheetName) + " (" + std::to_string(number) + ")";
    sheet_ = workbook_add_worksheet(workbook_, name.c_str());
    if (sheet_ == nullptr) throw SpreadsheetError("не удаётся добавить лист в реестр");
    for (std::size_t column = 0; column < kColumnCount; ++column) {
      const auto index = static_cast<lxw_col_t>(column);
      check(worksheet_set_column(sheet_, index, index, static_cast<double>(widths[column] + kPadding), nullptr));
    }
    worksheet_freeze_panes(sheet_, 1, 0);
    check(worksheet_autofilter(sheet_, 0, 0, static_cast<lxw_row_t>(row_count), kColumnCount - 1));
    for (std::size_t column = 0; column < kColumnCount; ++column) {
      _write_text(0, column, kHeader[column], header_format_);
    }
  }

  void write_row(std::size_t sheet_row, const RegisterRow& row) {
    const auto texts = texts_of(row);
    for (std::size_t column = 0; column < kColumnCount; ++column) {
      if (const std::optional<CivilDate>& date = date_in(row, column)) {
        _write_date(sheet_row, column, *date);
      } else if (!texts[column].empty()) {
        _write_text(sheet_row, column, texts[column], nullptr);
      }
    }
  }

 private:
  void _write_text(std::size_t row, std::size_t column, std::string_view text, lxw_format* format) {
    check(worksheet_write_string(sheet_, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column),
                                 cell_text_.prepare(text), format));
  }

  void _write_date(std::size_t row, std::size_t column, const CivilDate& date) {
    if (const std::optional<double> serial = serial_of(date)) {
      check(worksheet_write_number(sheet_, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column), *serial,
                                   date_format_));
    } else {
      _write_text(row, column, text_of(date), nullptr);
    }
  }

  lxw_workbook* workbook_;
  lxw_worksheet* sheet_ = nullptr;
  lxw_format* header_format_ = nullptr;
  lxw_format* date_format_ = nullptr;
  CellText cell_text_;
};

}  // namespace

void write_documents_register(std::size_t row_count, const std::function<RegisterRow(std::size_t)>& row_at,
                              const fs::path& target, std::size_t rows_per_sheet) {
  if (rows_per_sheet == 0 || rows_per_sheet > kMaxRegisterRowsPerSheet) {
    throw std::invalid_argument("rows per sheet out of range");
  }
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::error_code ignored;
  if (!fs::is_directory(system_path(folder), ignored)) {
    throw fs::filesystem_error("реестр не записан", target, std::make_error_code(std::errc::no_such_file_or_directory));
  }
  throw_if_read_only(target);

  // The first pass sizes each sheet's columns, as they must be set before its rows.
  const std::size_t sheet_count = row_count == 0 ? 1 : (row_count - 1) / rows_per_sheet + 1;
  std::vector<Widths> widths(sheet_count, header_widths());
  std::size_t estimated_bytes = 0;
  for (std::size_t index = 0; index < row_count; ++index) {
    const auto texts = texts_of(row_at(index));
    Widths& sheet_widths = widths[index / rows_per_sheet];
    for (std::size_t column = 0; column < kColumnCount; ++column) {
      sheet_widths[column] = std::max(sheet_widths[column], characters_up_to(texts[column], kMaxWidth));
      estimated_bytes += texts[column].size();
    }
    estimated_bytes += kRowMarkupBytes;
  }

  TemporarySibling temporary(target);
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  options.tmpdir = nullptr;
  options.use_zip64 = estimated_bytes > kZip64Threshold ? LXW_TRUE : LXW_FALSE;
  const std::unique_lock<std::mutex> held = hold_xlsx_writer();  // to the end, the workbook freed
  WorkbookPtr workbook(workbook_new_opt(system_path_text(temporary.path()).c_str(), &options));
  if (!workbook) throw SpreadsheetError("не удаётся начать запись реестра");

  SheetWriter writer(workbook.get());
  std::size_t index = 0;
  for (std::size_t sheet = 0; sheet < sheet_count; ++sheet) {
    const std::size_t rows_here = std::min(rows_per_sheet, row_count - index);
    writer.start_sheet(sheet + 1, widths[sheet], rows_here);
    for (std::size_t sheet_row = 1; sheet_row <= rows_here; ++sheet_row) writer.write_row(sheet_row, row_at(index++));
  }

  // Closing assembles the package; its result is the only word on whether it is complete.
  check(workbook_close(workbook.release()));
  temporary.commit();
}

}  // namespace morwick::spreadsheet
