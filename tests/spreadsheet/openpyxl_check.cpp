#include "openpyxl_check.hpp"

#include <cstdio>
#include <cstdlib>

#include "utf8_path.hpp"

namespace morwick::testing {
namespace {

// Debian's interpreter, which has python3-openpyxl; another python3 may come first on PATH.
std::string python() { return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

constexpr const char* kScript =
    "import sys, openpyxl\n"
    "book = openpyxl.load_workbook(sys.argv[1])\n"
    "print(len(book.worksheets))\n"
    "for row in book.worksheets[0].iter_rows():\n"
    "    print(' | '.join('-' if c.value is None else type(c.value).__name__ + ':' + str(c.value) for c in row))\n";

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out.push_back(c);
    }
  }
  return out + "'";
}

}  // namespace

std::optional<std::string> openpyxl_dump(const std::filesystem::path& workbook) {
  if (std::system((python() + " -c 'import openpyxl' 2>/dev/null").c_str()) != 0) return std::nullopt;
  const std::string command = python() + " -c " + quoted(kScript) + " " + quoted(path_to_utf8(workbook)) + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::string("cannot start python");
  std::string output;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  pclose(pipe);
  return output;
}

}  // namespace morwick::testing
