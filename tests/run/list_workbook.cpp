#include "list_workbook.hpp"

#include <stdexcept>

#include "support/run_program.hpp"
#include "utf8_path.hpp"
namespace fs = std::filesystem;

namespace morwick::testing {
namespace {

constexpr const char* kScript = R"(import sys
import openpyxl
book = openpyxl.Workbook()
sheet = book.active
sheet.append(["Кадастровый номер"])
for number in sys.argv[2:]:
    sheet.append([number])
book.save(sys.argv[1])
)";

}  // namespace

void write_list_workbook(const std::filesystem::path& path, const std::vector<std::string>& numbers) {
  std::vector<std::string> arguments{"-c", kScript, path_to_utf8(path)};
  arguments.insert(arguments.end(), numbers.begin(), numbers.end());
  const ProgramResult result = run_program(MORWICK_TEST_PYTHON, arguments);
  if (result.exit_code != 0) {
    throw std::runtime_error("python3-openpyxl could not write " + path_to_utf8(path) + ": " + result.standard_error);
  }
}

}  // namespace morwick::testing
