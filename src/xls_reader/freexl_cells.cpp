/*
 * Opens an .xls workbook with FreeXL, selects sheet 0 and walks its rows-by-columns grid, sending
 * one value per position to the cell stream. Each refusal is a SpreadsheetError with a Russian
 * reason, and every check on the workbook as a whole comes before the first cell is written; only
 * a failing cell read can interrupt a stream already begun. A second pass over the raw file bytes
 * collects formula results and truth values, and these win over what FreeXL gives for the same
 * position. The order matters: open, check for a password, select the sheet, then ask for its size
 * and cells.
 */
#include "freexl_cells.hpp"

#include <freexl.h>

#include <fstream>
#include <memory>
#include <string>

#include "formula_cells.hpp"
#include "platform/utf8_path.hpp"
#include "spreadsheet/date_time.hpp"
#include "spreadsheet/spreadsheet_error.hpp"
#include "spreadsheet/table_builder.hpp"

namespace morwick::spreadsheet {
namespace {

// Lets unique_ptr close the handle on every way out, exceptions included; it does not call the
// deleter for a null pointer.
struct FreeXlCloser {
  void operator()(const void* handle) const { freexl_close(handle); }
};
using FreeXlPtr = std::unique_ptr<const void, FreeXlCloser>;

// Groups FreeXL's codes by what they say of the file. A code without a case of its own keeps its
// number in the message, so that it can still be looked up.
std::string describe_freexl_error(int code) {
  switch (code) {
    case FREEXL_FILE_NOT_FOUND:
      return "файл не открывается";
    case FREEXL_INSUFFICIENT_MEMORY:
      return "не хватает памяти";
    case FREEXL_INVALID_CFBF_HEADER:
      return "это не книга .xls (нет заголовка составного файла OLE)";
    case FREEXL_CFBF_READ_ERROR:
    case FREEXL_CFBF_SEEK_ERROR:
    case FREEXL_CFBF_INVALID_SIGNATURE:
    case FREEXL_CFBF_INVALID_SECTOR_SIZE:
    case FREEXL_CFBF_EMPTY_FAT_CHAIN:
    case FREEXL_CFBF_ILLEGAL_FAT_ENTRY:
    case FREEXL_INVALID_MINI_STREAM:
    case FREEXL_CFBF_ILLEGAL_MINI_FAT_ENTRY:
      return "книга .xls повреждена (нарушена структура составного файла)";
    case FREEXL_BIFF_INVALID_BOF:
    case FREEXL_BIFF_INVALID_SST:
    case FREEXL_BIFF_ILLEGAL_SST_INDEX:
    case FREEXL_ILLEGAL_CELL_ROW_COL:
    case FREEXL_ILLEGAL_RK_VALUE:
      return "книга .xls повреждена (нарушены её записи)";
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
      return "в составном файле нет книги Excel";
    case FREEXL_INVALID_CHARACTER:
    case FREEXL_UNSUPPORTED_CHARSET:
      return "в книге .xls текст в неподдерживаемой кодировке";
    case FREEXL_CRAFTED_FILE:
      return "книга .xls повреждена или подделана (отклонена)";
    default:
      return "книга .xls не читается (ошибка FreeXL " + std::to_string(code) + ")";
  }
}

// Reads the whole file into memory. A file that cannot be opened gives an empty string, not an
// error.
std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// An encrypted Office Open XML workbook is a compound file with these streams instead of
// a workbook; their names are stored in UTF-16.
bool holds_encrypted_package(const std::filesystem::path& path) {
  // The length is given because the literal holds zero bytes: without it the string would end
  // after "E". 14 letters of two bytes each make 28.
  const std::string name("E\0n\0c\0r\0y\0p\0t\0i\0o\0n\0I\0n\0f\0o\0", 28);
  return file_bytes(path).find(name) != std::string::npos;
}

// Texts and dates pass through the caller's buffer, which the next such cell overwrites, so use
// the returned value before calling again.
CellValue value_of(const FreeXL_CellValue& cell, std::string& buffer) {
  switch (cell.type) {
    case FREEXL_CELL_INT:
      return CellValue::of_number(cell.value.int_value);
    case FREEXL_CELL_DOUBLE:
      return CellValue::of_number(cell.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
      buffer = cell.value.text_value == nullptr ? "" : cell.value.text_value;
      return CellValue::of_text(buffer);
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME: {
      buffer = cell.value.text_value == nullptr ? "" : cell.value.text_value;
      const std::optional<double> days = parse_iso_date_time(buffer);
      // FreeXL hands dates over as text. One that does not parse, or whose day count is out of
      // range, stays a text, so the cell's content is not lost.
      if (!days || !is_representable_day_count(*days)) return CellValue::of_text(buffer);
      const CellKind kind = cell.type == FREEXL_CELL_DATE       ? CellKind::date
                            : cell.type == FREEXL_CELL_DATETIME ? CellKind::date_time
                                                                : CellKind::time;
      return CellValue::of_date(kind, *days);
    }
    // Empty cells and types without a case above become missing values.
    default:
      return CellValue::missing();
  }
}

}  // namespace

void read_xls_cells(const std::filesystem::path& path, CellStreamWriter& cells) {
  const void* raw = nullptr;
  const int opened = freexl_open(system_path_text(path).c_str(), &raw);
  // Takes ownership before the result is checked, so the throws below close the handle too.
  FreeXlPtr handle(raw);
  if (opened != FREEXL_OK) {
    // The file is searched for the encryption stream only after FreeXL finds no workbook in the
    // container, so other failures do not cost a full read.
    if (opened == FREEXL_BIFF_WORKBOOK_NOT_FOUND && holds_encrypted_package(path)) {
      throw SpreadsheetError("книга зашифрована (защищена паролем)");
    }
    throw SpreadsheetError(describe_freexl_error(opened));
  }
  unsigned int info = 0;
  if (freexl_get_info(raw, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED) {
    throw SpreadsheetError("книга .xls защищена паролем");
  }
  unsigned int sheets = 0;
  if (freexl_get_info(raw, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0) {
    throw SpreadsheetError("в книге нет рабочего листа");
  }
  // The size and cell calls below refer to the sheet selected here; 0 is the first one.
  if (const int selected = freexl_select_active_worksheet(raw, 0); selected != FREEXL_OK) {
    throw SpreadsheetError(describe_freexl_error(selected));
  }
  unsigned int rows = 0;
  unsigned short columns = 0;
  if (const int sized = freexl_worksheet_dimensions(raw, &rows, &columns); sized != FREEXL_OK) {
    throw SpreadsheetError(describe_freexl_error(sized));
  }
  // The sheet could not be a table: said before its cells rather than after a million rows.
  if (rows > kMaxSheetRows || columns > kMaxSheetColumns) {
    throw SpreadsheetError("ячейка лежит за последней строкой или колонкой, какие может иметь лист");
  }
  // FreeXL leaves out formulas' results and truth values: those come from the records.
  const FormulaCells formulas = read_formula_cells(file_bytes(path));
  std::string buffer;
  for (unsigned int row = 0; row < rows; ++row) {
    for (unsigned short column = 0; column < columns; ++column) {
      FreeXL_CellValue cell{};
      const int got = freexl_get_cell_value(raw, row, column, &cell);
      if (got != FREEXL_OK) throw SpreadsheetError(describe_freexl_error(got));
      // The lookup comes first because FreeXL has no result for these cells; without it they would
      // be written as missing.
      const CellValue* formula = formulas.find(row, column);
      cells.add_cell(row, column, formula != nullptr ? *formula : value_of(cell, buffer));
    }
  }
  // Positions outside the sheet's size are dropped: with 5 rows, row 5 is skipped because rows run
  // from 0 to 4. One that has a value after all is not reported either.
  for (const auto& [row, column] : formulas.unreadable) {
    if (row < rows && column < columns && formulas.find(row, column) == nullptr) cells.add_unreadable(row, column);
  }
  // Reached only when nothing was thrown; after a throw the caller refuses the stream instead.
  cells.finish();
}

}  // namespace morwick::spreadsheet
