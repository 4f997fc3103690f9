#include "workbook_reader.hpp"

#include <fstream>
#include <string>

#include "spreadsheet_error.hpp"
#include "xls_reader.hpp"
#include "xlsx_reader.hpp"

namespace morwick::spreadsheet {
namespace {

bool starts_as_zip_archive(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  char signature[4] = {};
  in.read(signature, sizeof signature);
  return in.gcount() == 4 && std::string_view(signature, 4) == std::string_view("PK\x03\x04", 4);
}

}  // namespace

Table read_first_worksheet(const std::filesystem::path& path, const ReaderLimits& limits) {
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) throw SpreadsheetError("the path names a folder, not a workbook");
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
    if (starts_as_zip_archive(path)) throw SpreadsheetError(xlsx_failure);
    throw;
  }
}

}  // namespace morwick::spreadsheet
