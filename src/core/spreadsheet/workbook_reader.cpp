#include "spreadsheet/workbook_reader.hpp"

#include <string>
#include <string_view>

#include "platform/file_signature.hpp"
#include "platform/utf8_path.hpp"
#include "spreadsheet/spreadsheet_error.hpp"
#include "spreadsheet/xls_reader.hpp"
#include "spreadsheet/xlsx_reader.hpp"
#include "text/unicode_text.hpp"

namespace morwick::spreadsheet {
namespace {

bool starts_as_zip_archive(const std::filesystem::path& path) {
  return file_starts_with(path, std::string_view("PK\x03\x04", 4));
}

}  // namespace

Table read_first_worksheet(const std::filesystem::path& path, const ReaderLimits& limits) {
  // Reading a pipe or a device would wait for bytes that may never come.
  std::error_code ignored;
  const std::filesystem::file_status status = std::filesystem::status(path, ignored);
  if (std::filesystem::is_directory(status)) throw SpreadsheetError("по этому пути папка, а не книга");
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    throw SpreadsheetError("по этому пути не обычный файл (канал, устройство или сокет), а не книга");
  }
  std::string xlsx_failure;
  try {
    return read_xlsx_file(path, limits);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& failure) {
    xlsx_failure = failure.what();
  }
  try {
    return read_xls_file(path);
  } catch (const SpreadsheetError&) {
    // The failure told is that of the kind of file the user gave.
    const std::string extension = to_lower_unicode(path_to_utf8(path.extension()));
    if (extension == ".csv" || extension == ".txt") {
      throw SpreadsheetError("это текстовый файл (" + extension +
                             "), а не книга Excel: откройте его в Excel и сохраните как .xlsx");
    }
    if (starts_as_zip_archive(path)) throw SpreadsheetError(xlsx_failure);
    // A compound file is the legacy reader's to judge (also an encrypted .xlsx, which is one).
    if (starts_as_compound_file(path) || extension == ".xls") throw;
    if (extension == ".xlsx" || extension == ".xlsm") throw SpreadsheetError(xlsx_failure);
    throw SpreadsheetError("это не книга Excel (.xlsx или .xls)");
  }
}

}  // namespace morwick::spreadsheet
