#include "list_workbook.hpp"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "utf8_path.hpp"

namespace fs = std::filesystem;

namespace morwick::testing {
namespace {

constexpr const char* kScript = R"(import sys
import openpyxl
book = openpyxl.Workbook()
sheet = book.active
sheet.append(["Кадастровый номер"])
with open(sys.argv[2], encoding="utf-8") as numbers:
    for number in numbers.read().splitlines():
        sheet.append([number])
book.save(sys.argv[1])
)";

std::string quoted(const fs::path& path) { return "'" + path_to_utf8(path) + "'"; }

}  // namespace

void write_list_workbook(const fs::path& path, const std::vector<std::string>& numbers) {
  const fs::path script = fs::path(path).concat(".py");
  const fs::path number_file = fs::path(path).concat(".txt");
  std::ofstream(script, std::ios::binary) << kScript;
  {
    std::ofstream out(number_file, std::ios::binary);
    for (const std::string& number : numbers) out << number << '\n';
  }
  const std::string command =
      std::string("'") + MORWICK_TEST_PYTHON + "' " + quoted(script) + " " + quoted(path) + " " + quoted(number_file);
  const int status = std::system(command.c_str());
  fs::remove(script);
  fs::remove(number_file);
  if (status != 0) throw std::runtime_error("python3-openpyxl could not write " + path_to_utf8(path));
}

}  // namespace morwick::testing
