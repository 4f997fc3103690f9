/*
 * Gets the table of a legacy workbook out of a helper process instead of parsing it here. The
 * signature is checked before a process is started, then the ways the run can end are sorted into
 * SpreadsheetError messages. Output is decoded after an exit with code 0, so a partial stream from
 * a failed run does not become a table.
 */
#include "spreadsheet/xls_reader.hpp"

#include <string>
#include <system_error>

#include "platform/file_signature.hpp"
#include "platform/limited_child.hpp"
#include "platform/program_directory.hpp"
#include "platform/utf8_path.hpp"
#include "spreadsheet/cell_stream.hpp"
#include "spreadsheet/spreadsheet_error.hpp"

namespace morwick::spreadsheet {
namespace {

#ifdef _WIN32
constexpr const char* kHelperName = "morwick-xls-reader.exe";
#else
constexpr const char* kHelperName = "morwick-xls-reader";
#endif

// FreeXL holds the whole sheet: a full one (65,536 rows of 256 columns) takes about 400 MiB.
// Reading a real list takes well under a second.
const ChildLimits kReaderLimits{};

}  // namespace

bool starts_as_compound_file(const std::filesystem::path& path) {
  return file_starts_with(path, std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
}

Table read_xls_file(const std::filesystem::path& path) {
  if (!starts_as_compound_file(path)) throw SpreadsheetError("это не книга .xls (нет заголовка составного файла OLE)");
  const std::filesystem::path helper = program_directory() / kHelperName;
  ChildResult result;
  try {
    result = run_limited_child(helper, {path}, kReaderLimits);
  } catch (const std::system_error& failure) {
    throw SpreadsheetError("не запускается программа чтения книг .xls " + path_to_utf8(helper) +
                           " (она должна лежать рядом с Morwick): " + failure.code().message());
  }
  // Tested before the general failure below, which would also match a timeout and lose the time
  // from the message. The division drops fractions: a count of 1500 is told as 1.
  if (result.end == ChildResult::End::timed_out) {
    throw SpreadsheetError("книга .xls повреждена (её чтение не закончилось за " +
                           std::to_string(kReaderLimits.wall_time.count() / 1000) + " с)");
  }
  // The exit code counts for a run that ended by exiting; any other end is reported as a damaged
  // workbook.
  if (result.end != ChildResult::End::exited || result.exit_code != 0) {
    throw SpreadsheetError(std::string(kDamagedXlsReading));
  }
  return read_cell_stream(result.output);
}

}  // namespace morwick::spreadsheet
