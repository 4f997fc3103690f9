#include "list_workbook.hpp"

#include <stdexcept>

#include "platform/utf8_path.hpp"
#ifdef _WIN32
#include "spreadsheet/table_builder.hpp"
#include "spreadsheet/xlsx_writer.hpp"
#else
#include "support/run_program.hpp"
#endif

namespace morwick::testing {
namespace {

constexpr const char* kLabel = "Кадастровый номер";

#ifndef _WIN32
constexpr const char* kScript = R"(import sys
import openpyxl
book = openpyxl.Workbook()
sheet = book.active
sheet.append([sys.argv[2]])
for number in sys.argv[3:]:
    sheet.append([number])
book.save(sys.argv[1])
)";
#endif

}  // namespace

// openpyxl writes the lists, so that reading them is checked against another writer. A Windows
// program cannot start Debian's python3; there the project's own writer makes them.
void write_list_workbook(const std::filesystem::path& path, const std::vector<std::string>& numbers) {
#ifdef _WIN32
  spreadsheet::TableBuilder builder;
  builder.add_cell(0, 0, spreadsheet::CellValue::of_text(kLabel));
  for (std::uint32_t row = 0; row < numbers.size(); ++row) {
    builder.add_cell(row + 1, 0, spreadsheet::CellValue::of_text(numbers[row]));
  }
  spreadsheet::write_xlsx_file(builder.finish(), path);
#else
  std::vector<std::string> arguments{"-c", kScript, path_to_utf8(path), kLabel};
  arguments.insert(arguments.end(), numbers.begin(), numbers.end());
  const ProgramResult result = run_program(MORWICK_TEST_PYTHON, arguments);
  if (result.exit_code != 0) {
    throw std::runtime_error("python3-openpyxl could not write " + path_to_utf8(path) + ": " + result.standard_error);
  }
#endif
}

}  // namespace morwick::testing
